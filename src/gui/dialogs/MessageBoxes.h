// CMessageBoxes: the desktop tool's answer to IPrompt, a modal message box captioned with
// the application name, with the given icon and buttons. The text is plain text: messages
// quote names and text read from media, whose markup is shown as typed.
//
// Tests never block: QueueAnswer makes the next Ask return that answer without showing a
// box; every text asked while answers are queued is recorded with its icon and buttons.
#pragma once

#include <QString>
#include <vector>

#include "core/fileops/Prompt.h"

class QWidget;

namespace orvo {

class CMessageBoxes : public IPrompt {
public:
    explicit CMessageBoxes(QWidget* owner = nullptr) : owner_(owner) {}
    MsgAnswer Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

    struct Asked {
        std::string text;
        MsgIcon icon;
        MsgButtons buttons;
    };
    static void QueueAnswer(MsgAnswer answer);
    static void ClearAnswers();
    static std::vector<Asked> TakeAsked();

private:
    QWidget* owner_;
};

}  // namespace orvo
