/*
 * Collects Qt's messages in the global g_held while Hold is the installed handler, then replays
 * them through the previous handler on Release, which the destructor also calls.
 */
#include "platform/qt/start_messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

struct Held {
    void (*onFatal)() = nullptr;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> messages;
};
Held g_held;

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && g_held.onFatal != nullptr) {
        g_held.onFatal();
        std::abort(); // onFatal does not return; Qt would end the program here all the same
    }
    g_held.messages.push_back({type, context.category != nullptr ? context.category : "", text});
}

} // namespace

// One object at a time: g_held is shared, and a second would save Hold itself as the previous
// handler.
HeldStartMessages::HeldStartMessages(void (*onFatal)()) {
    g_held.onFatal = onFatal;
    g_held.previous = qInstallMessageHandler(Hold);
}

HeldStartMessages::~HeldStartMessages() {
    Release();
}

void HeldStartMessages::Release() {
    if (m_bReleased) {
        return;
    }
    m_bReleased = true;
    // Must come before the replay: with Hold still installed, each replayed message would be added
    // to the list being walked.
    qInstallMessageHandler(g_held.previous);
    g_held.onFatal = nullptr;
    for (const HeldMessage& message : g_held.messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    g_held.messages.clear();
}

void HeldStartMessages::Discard() {
    g_held.messages.clear();
}
