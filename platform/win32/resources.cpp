#include "platform/win32/resources.h"

#include "decoder/bmp_sizes.h"
#include "platform/win32/resource_module.h"

#include <algorithm>
#include <cstring>

namespace {

// The entry with `id` in a table sorted by id, or nullptr.
template <typename Entry>
const Entry* FindEntry(std::span<const Entry> table, UINT id) {
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const Entry& entry, UINT wanted) { return entry.id < wanted; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

} // namespace

int LoadString(HINSTANCE hInstance, UINT uID, LPTSTR lpBuffer, int cchBufferMax) {
    if (lpBuffer == nullptr || cchBufferMax <= 0)
        return 0;
    const std::optional<std::string_view> text = FindString(hInstance, uID);
    const std::size_t length =
        text ? std::min(text->size(), static_cast<std::size_t>(cchBufferMax) - 1) : std::size_t{0};
    if (length > 0)
        std::memcpy(lpBuffer, text->data(), length);
    lpBuffer[length] = '\0';
    return static_cast<int>(length);
}

std::optional<std::string_view> FindString(HINSTANCE hInstance, UINT uID) {
    if (hInstance == nullptr)
        return std::nullopt;
    const StringEntry* entry = FindEntry(hInstance->strings, uID);
    if (entry == nullptr)
        return std::nullopt;
    return std::string_view(entry->text);
}

std::string_view MenuItem::Label() const {
    const std::string_view all(text);
    return all.substr(0, all.find('\t'));
}

std::string_view MenuItem::ShownKey() const {
    const std::string_view all(text);
    const std::size_t tab = all.find('\t');
    return tab == std::string_view::npos ? std::string_view() : all.substr(tab + 1);
}

std::span<const MenuItem> LoadMenuTree(HINSTANCE hInstance, UINT uID) {
    const MenuEntry* entry = hInstance != nullptr ? FindEntry(hInstance->menus, uID) : nullptr;
    return entry != nullptr ? std::span<const MenuItem>(entry->popups, entry->popupCount)
                            : std::span<const MenuItem>();
}

std::span<const ACCEL> LoadAcceleratorTable(HINSTANCE hInstance, UINT uID) {
    const AcceleratorEntry* entry = hInstance != nullptr ? FindEntry(hInstance->accelerators, uID) : nullptr;
    return entry != nullptr ? std::span<const ACCEL>(entry->accels, entry->count) : std::span<const ACCEL>();
}

const BitmapResource* LoadBitmapResource(HINSTANCE hInstance, UINT uID) {
    const BitmapEntry* entry = hInstance != nullptr ? FindEntry(hInstance->bitmaps, uID) : nullptr;
    return entry != nullptr ? &entry->bitmap : nullptr;
}

bool IconImage::IsTransparent(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return true;
    // Mask rows are bottom-up like the picture's, each padded to 32 bits.
    const auto stride = static_cast<std::size_t>(bmpdecode::RowStride(Width(), 1));
    const std::size_t offset =
        static_cast<std::size_t>(Height() - 1 - y) * stride + static_cast<std::size_t>(x) / 8;
    if (offset >= maskSize)
        return true;
    return (mask[offset] & (0x80 >> (x % 8))) != 0;
}

std::span<const IconImage> LoadIconGroup(HINSTANCE hInstance, UINT uID) {
    const IconGroupEntry* entry = hInstance != nullptr ? FindEntry(hInstance->icons, uID) : nullptr;
    return entry != nullptr ? std::span<const IconImage>(entry->images, entry->count)
                            : std::span<const IconImage>();
}

const DialogTemplate* LoadDialogTemplate(HINSTANCE hInstance, UINT uID) {
    const DialogEntry* entry = hInstance != nullptr ? FindEntry(hInstance->dialogs, uID) : nullptr;
    return entry != nullptr ? &entry->dialog : nullptr;
}

std::span<const WORD> LoadWordResource(HINSTANCE hInstance, UINT uType, UINT uID) {
    if (hInstance == nullptr)
        return {};
    for (const WordResourceEntry& entry : hInstance->words) {
        if (entry.type == uType && entry.id == uID)
            return {entry.words, entry.count};
    }
    return {};
}

std::optional<std::string_view> VersionInfo::Find(std::string_view key) const {
    for (const VersionStringTable& table : Tables()) {
        for (const VersionString& entry : table.Strings()) {
            if (key == entry.key)
                return std::string_view(entry.value);
        }
    }
    return std::nullopt;
}

const VersionInfo* LoadVersionInfo(HINSTANCE hInstance, UINT uID) {
    const VersionEntry* entry = hInstance != nullptr ? FindEntry(hInstance->versions, uID) : nullptr;
    return entry != nullptr ? &entry->info : nullptr;
}
