#include "platform/win32/modal_hook.h"

namespace pixmora {

namespace {

ModalHook& Hook() {
    static ModalHook hook;
    return hook;
}

} // namespace

void SetModalHook(ModalHook hook) {
    Hook() = std::move(hook);
}

BOOL AskModalHook(const ModalQuestion& question, int* pAnswer) {
    if (!Hook()) {
        return FALSE;
    }
    // A copy, so that a hook may replace itself while it answers.
    ModalHook hook = Hook();
    *pAnswer = hook(question);
    return TRUE;
}

} // namespace pixmora
