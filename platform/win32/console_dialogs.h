// Dialogs and message boxes for a run that has no screen (a print from the command line without a
// display): nobody could answer them there, so a message box writes its text to standard error and
// takes the answer of Esc (OK, or Cancel where there is one), and no dialog can be made.
#pragma once

#include "platform/win32/dialog_driver.h"

#include <string>
#include <utility>

namespace pixmora {

class ConsoleDialogs : public DialogDriver {
public:
    // Each text goes out as one line "PROGRAM: TEXT".
    explicit ConsoleDialogs(std::string program) : m_program(std::move(program)) {}

    bool CreateForm(HWND, HINSTANCE, const DialogTemplate&, HWND) override { return false; }
    void DestroyForm(HWND) override {}
    void RunModal(HWND) override {}
    void EndModal(HWND) override {}
    bool GetItemText(HWND, int, std::string&) override { return false; }
    bool SetItemText(HWND, int, std::string_view) override { return false; }
    int MessageBox(HWND hWndOwner, std::string_view text, std::string_view caption, UINT uType) override;

private:
    std::string m_program;
};

} // namespace pixmora
