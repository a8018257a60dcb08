// Answers the modal user interface of one test through the modal hook and keeps what was asked.
// The hook is removed when the object goes.
#pragma once

#include "platform/win32/modal_hook.h"

#include <functional>
#include <vector>

class ModalAnswers {
public:
    // Each question is recorded, then answered by `answer`.
    explicit ModalAnswers(std::function<int(const pixmora::ModalQuestion&)> answer);
    // Answers the questions in turn with these buttons, then IDCANCEL to any further one.
    explicit ModalAnswers(std::vector<int> buttons);
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    const std::vector<pixmora::ModalQuestion>& Asked() const { return m_asked; }

private:
    std::function<int(const pixmora::ModalQuestion&)> m_answer;
    std::vector<pixmora::ModalQuestion> m_asked;
};
