// Messages and questions shown to the user.
//
// Every message box of the system goes through IPrompt: the desktop tool answers it with a
// message box, the command-line tool on the terminal or from its flags, tests with scripted
// answers. The desktop tool captions every box with the application name.
#pragma once

#include <string>

namespace orvo {

enum class MsgIcon { Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // Shows `text` (UTF-8, lines separated by "\n") and returns the button chosen. An
    // implementation that cannot ask returns the negative answer of the button set
    // (Cancel, No) or Ok for a plain message.
    virtual MsgAnswer Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;

    void Show(const std::string& text, MsgIcon icon) { Ask(text, icon, MsgButtons::Ok); }
};

const char* ToString(MsgIcon icon);
const char* ToString(MsgButtons buttons);
const char* ToString(MsgAnswer answer);

}  // namespace orvo
