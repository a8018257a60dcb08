// The papers that printing offers, by the names a PrinterSetup keeps.
#pragma once

#include <QPageSize>

#include <array>
#include <string>

struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};

inline constexpr std::array kPapers = {
    Paper{"A4", QPageSize::A4},
    Paper{"Letter", QPageSize::Letter},
    Paper{"Legal", QPageSize::Legal},
    Paper{"A3", QPageSize::A3},
    Paper{"A5", QPageSize::A5},
    Paper{"B5", QPageSize::B5},
    Paper{"Executive", QPageSize::Executive},
};

// The paper of that name; nullptr for a name that is not offered (the printer's default paper).
inline const Paper* FindPaper(const std::string& name) {
    for (const Paper& paper : kPapers) {
        if (name == paper.name)
            return &paper;
    }
    return nullptr;
}

// The paper of a page size; nullptr for one that is not offered.
inline const Paper* FindPaper(QPageSize::PageSizeId id) {
    for (const Paper& paper : kPapers) {
        if (id == paper.id)
            return &paper;
    }
    return nullptr;
}
