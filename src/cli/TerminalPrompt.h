// The command-line tool's answer to the system's messages and questions.
//
// A plain message is printed: information to `out`, warnings and errors to `err` (with
// `allToErr`, everything to `err`, keeping `out` free for JSON). A question is asked on the
// terminal when there is one. Without a terminal it gets the negative answer (Cancel, No),
// printed after the text. With `assumeYes` the OK/Cancel and Yes/No questions are answered
// OK and Yes without asking; Retry/Cancel is still asked. Every message and its answer is
// recorded for the JSON report as it is; on the terminal and the streams it is shown through
// TerminalText.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/fileops/Prompt.h"

namespace orvo {

// A line-oriented terminal conversation.
class ITerminal {
public:
    virtual ~ITerminal() = default;
    virtual void Write(const std::string& text) = 0;
    // One line without its line end; false at end of input or on an error.
    virtual bool ReadLine(std::string& line) = 0;
};

// The controlling terminal when standard input is a terminal: /dev/tty, or standard input
// and standard error when /dev/tty cannot be opened. Null when standard input is not a
// terminal.
std::unique_ptr<ITerminal> OpenTerminal();

struct AskedMessage {
    std::string text;
    MsgIcon icon;
    MsgButtons buttons;
    MsgAnswer answer;
};

class CTerminalPrompt final : public IPrompt {
public:
    // `terminal` may be null (no terminal); all are borrowed.
    CTerminalPrompt(std::ostream& out, std::ostream& err, ITerminal* terminal, bool assumeYes,
                    bool allToErr);

    MsgAnswer Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

    const std::vector<AskedMessage>& shown() const { return shown_; }
    void ClearShown() { shown_.clear(); }

private:
    MsgAnswer AskTerminal(const std::string& text, MsgButtons buttons);

    std::ostream& out_;
    std::ostream& err_;
    ITerminal* terminal_;
    bool assumeYes_;
    bool allToErr_;
    std::vector<AskedMessage> shown_;
};

// The label of an answer as the buttons show it ("OK", "キャンセル", "はい", ...).
const char* AnswerLabel(MsgAnswer answer);

}  // namespace orvo
