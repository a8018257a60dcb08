// The main of the tests that run the window system in-process: one QApplication (on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise), the Qt dialogs installed, and for every test its
// own user folders and no modal hook left behind by the test before.
#include "platform/qt/qt_dialogs.h"
#include "platform/win32/modal_hook.h"
#include "support/user_folders.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class PerTestIsolation : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_folders = std::make_unique<IsolatedUserFolders>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        pixmora::SetModalHook({});
        m_folders.reset();
    }

    std::unique_ptr<IsolatedUserFolders> m_folders;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InstallQtDialogs();
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestIsolation);
    return RUN_ALL_TESTS();
}
