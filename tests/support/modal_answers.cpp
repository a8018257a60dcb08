#include "support/modal_answers.h"

#include "platform/win32/dialog_ids.h"

#include <cstddef>
#include <utility>

namespace {

// A dialog that no answer closes would ask for ever; past this many questions every answer is
// IDCANCEL, which closes any dialog.
constexpr std::size_t kMaxQuestions = 100;

} // namespace

ModalAnswers::ModalAnswers(std::function<int(const pixmora::ModalQuestion&)> answer)
    : m_answer(std::move(answer)) {
    pixmora::SetModalHook([this](const pixmora::ModalQuestion& question) {
        m_asked.push_back(question);
        return m_asked.size() > kMaxQuestions ? IDCANCEL : m_answer(question);
    });
}

ModalAnswers::ModalAnswers(std::vector<int> buttons)
    : ModalAnswers(
          [buttons = std::move(buttons), next = std::size_t{0}](const pixmora::ModalQuestion&) mutable {
              return next < buttons.size() ? buttons[next++] : IDCANCEL;
          }) {
}

ModalAnswers::~ModalAnswers() {
    pixmora::SetModalHook({});
}
