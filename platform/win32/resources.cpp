/*
 * Finds resources in a module's constant tables. Loaders test the module for null and then share
 * one binary search by id, except for word resources, which are matched on type and id by a linear
 * scan. Results are pointers, spans or views into the tables, so nothing is allocated or freed
 * here; only LoadString copies text out. A null module and an absent id give the same empty
 * result.
 */
#include "platform/win32/resources.h"

#include "decoder/bmp_sizes.h"
#include "platform/win32/resource_module.h"

#include <algorithm>
#include <cstring>

namespace {

// The entry with `id` in a table sorted by id, or nullptr.
template <typename Entry>
const Entry* FindEntry(std::span<const Entry> table, UINT id) {
    // lower_bound gives the first entry whose id is not below the wanted one, so equality is still
    // to be tested: with ids 1, 3, 5, a search for 4 lands on 5 and yields nullptr. An unsorted
    // table could hide entries that exist.
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const Entry& entry, UINT wanted) { return entry.id < wanted; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

} // namespace

int LoadString(HINSTANCE hInstance, UINT uID, LPTSTR lpBuffer, int cchBufferMax) {
    if (lpBuffer == nullptr || cchBufferMax <= 0)
        return 0;
    const std::optional<std::string_view> text = pixmora::FindString(hInstance, uID);
    // The check above keeps cchBufferMax at 1 or more, so the subtraction cannot wrap. With a
    // buffer of 4, "Hello" is cut to "Hel" and 3 is returned.
    const std::size_t length =
        text ? std::min(text->size(), static_cast<std::size_t>(cchBufferMax) - 1) : std::size_t{0};
    // A missing string has length 0, which also keeps the empty optional from being dereferenced.
    if (length > 0)
        std::memcpy(lpBuffer, text->data(), length);
    lpBuffer[length] = '\0';
    return static_cast<int>(length);
}

std::optional<std::string_view> pixmora::FindString(HINSTANCE hInstance, UINT uID) {
    if (hInstance == nullptr)
        return std::nullopt;
    const pixmora::StringEntry* entry = FindEntry(hInstance->strings, uID);
    if (entry == nullptr)
        return std::nullopt;
    return std::string_view(entry->text);
}

std::string_view pixmora::MenuItem::Label() const {
    const std::string_view all(text);
    // Without a tab, find gives npos and substr keeps the whole text.
    return all.substr(0, all.find('\t'));
}

std::string_view pixmora::MenuItem::ShownKey() const {
    const std::string_view all(text);
    const std::size_t tab = all.find('\t');
    // The npos test is needed: npos + 1 wraps to 0 and would return the whole label as the key.
    return tab == std::string_view::npos ? std::string_view() : all.substr(tab + 1);
}

std::span<const pixmora::MenuItem> pixmora::LoadMenuTree(HINSTANCE hInstance, UINT uID) {
    const pixmora::MenuEntry* entry = hInstance != nullptr ? FindEntry(hInstance->menus, uID) : nullptr;
    return entry != nullptr ? std::span<const pixmora::MenuItem>(entry->popups, entry->popupCount)
                            : std::span<const pixmora::MenuItem>();
}

std::span<const ACCEL> pixmora::LoadAcceleratorTable(HINSTANCE hInstance, UINT uID) {
    const pixmora::AcceleratorEntry* entry =
        hInstance != nullptr ? FindEntry(hInstance->accelerators, uID) : nullptr;
    return entry != nullptr ? std::span<const ACCEL>(entry->accels, entry->count) : std::span<const ACCEL>();
}

const pixmora::BitmapResource* pixmora::LoadBitmapResource(HINSTANCE hInstance, UINT uID) {
    const pixmora::BitmapEntry* entry = hInstance != nullptr ? FindEntry(hInstance->bitmaps, uID) : nullptr;
    return entry != nullptr ? &entry->bitmap : nullptr;
}

bool pixmora::IconImage::IsTransparent(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return true;
    // Mask rows are bottom-up like the picture's, each padded to 32 bits.
    const auto stride = static_cast<std::size_t>(bmpdecode::RowStride(Width(), 1));
    // In a 32 x 32 mask with 4-byte rows, pixel (10, 0) is in the last stored row: 31 * 4 + 1 =
    // byte 125, bit 0x80 >> 2 = 0x20.
    const std::size_t offset =
        static_cast<std::size_t>(Height() - 1 - y) * stride + static_cast<std::size_t>(x) / 8;
    // Pixels beyond a short or absent mask count as transparent, and the mask is not read for
    // them.
    if (offset >= maskSize)
        return true;
    return (mask[offset] & (0x80 >> (x % 8))) != 0;
}

std::span<const pixmora::IconImage> pixmora::LoadIconGroup(HINSTANCE hInstance, UINT uID) {
    const pixmora::IconGroupEntry* entry = hInstance != nullptr ? FindEntry(hInstance->icons, uID) : nullptr;
    return entry != nullptr ? std::span<const pixmora::IconImage>(entry->images, entry->count)
                            : std::span<const pixmora::IconImage>();
}

const pixmora::DialogTemplate* pixmora::LoadDialogTemplate(HINSTANCE hInstance, UINT uID) {
    const pixmora::DialogEntry* entry = hInstance != nullptr ? FindEntry(hInstance->dialogs, uID) : nullptr;
    return entry != nullptr ? &entry->dialog : nullptr;
}

std::span<const WORD> pixmora::LoadWordResource(HINSTANCE hInstance, UINT uType, UINT uID) {
    if (hInstance == nullptr)
        return {};
    // Ids may repeat across types, so both fields must match; the first match wins.
    for (const pixmora::WordResourceEntry& entry : hInstance->words) {
        if (entry.type == uType && entry.id == uID)
            return {entry.words, entry.count};
    }
    return {};
}

std::optional<std::string_view> pixmora::VersionInfo::Find(std::string_view key) const {
    for (const pixmora::VersionStringTable& table : Tables()) {
        for (const pixmora::VersionString& entry : table.Strings()) {
            // Compares content, not pointers, and is case-sensitive.
            if (key == entry.key)
                return std::string_view(entry.value);
        }
    }
    return std::nullopt;
}

const pixmora::VersionInfo* pixmora::LoadVersionInfo(HINSTANCE hInstance, UINT uID) {
    const pixmora::VersionEntry* entry = hInstance != nullptr ? FindEntry(hInstance->versions, uID) : nullptr;
    return entry != nullptr ? &entry->info : nullptr;
}
