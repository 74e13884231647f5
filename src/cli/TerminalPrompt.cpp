/*
 * Answers messages and questions, either by printing them with a chosen answer or by asking on a
 * terminal until a known reply comes. Ask picks the stream and the way of answering; AskTerminal
 * runs the dialogue through ITerminal, which FdTerminal implements on raw descriptors. ButtonsOf
 * is the one table both use, so the printed label, the hint and the accepted replies agree. Each
 * answer is added to shown_, which grows until ClearShown is called.
 */
#include "TerminalPrompt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "TerminalText.h"

namespace orvo {
namespace {

struct Choice {
    MsgAnswer answer;
    const char* keys[4];  // accepted inputs, lower case; the first is shown
};

struct ButtonSet {
    Choice positive;
    Choice negative;
};

ButtonSet ButtonsOf(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::YesNo:
            return {{MsgAnswer::Yes, {"y", "yes", "はい", nullptr}},
                    {MsgAnswer::No, {"n", "no", "いいえ", nullptr}}};
        case MsgButtons::RetryCancel:
            return {{MsgAnswer::Retry, {"r", "retry", "再試行", nullptr}},
                    {MsgAnswer::Cancel, {"c", "cancel", "キャンセル", nullptr}}};
        // Every other set lands here, so a new MsgButtons value would be shown as OK/Cancel until
        // it gets a case.
        default:
            return {{MsgAnswer::Ok, {"o", "ok", nullptr, nullptr}},
                    {MsgAnswer::Cancel, {"c", "cancel", "キャンセル", nullptr}}};
    }
}

std::string Lower(std::string s) {
    // Bytes of UTF-8 Japanese lie outside A to Z, so a reply such as はい passes unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool Matches(const Choice& choice, const std::string& input) {
    for (const char* key : choice.keys)
        if (key && input == key) return true;
    return false;
}

std::string Trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    // b is valid here, so the last search finds a character too: for "  y\r" both give 2 and the
    // length is 1.
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// "[OK/キャンセル]"
std::string ButtonsLabel(const ButtonSet& set) {
    return std::string("[") + AnswerLabel(set.positive.answer) + "/" +
           AnswerLabel(set.negative.answer) + "]";
}

class FdTerminal final : public ITerminal {
public:
    FdTerminal(int in, int out, bool owned) : in_(in), out_(out), owned_(owned) {}
    ~FdTerminal() override {
        // OpenTerminal passes one descriptor for both directions when it hands over ownership, so
        // one close is enough.
        if (owned_) ::close(in_);
    }
    void Write(const std::string& text) override {
        std::size_t done = 0;
        while (done < text.size()) {
            // write may take only part of the text, so the loop goes on from done.
            ssize_t n = ::write(out_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    bool ReadLine(std::string& line) override {
        line.clear();
        char c;
        while (true) {
            // Reading one byte at a time leaves input after the line feed in the descriptor for
            // the next reader.
            ssize_t n = ::read(in_, &c, 1);
            if (n < 0 && errno == EINTR) return false;  // interrupted: no answer
            // Text before end of input counts as a last line; the next call, with nothing read,
            // returns false.
            if (n <= 0) return !line.empty();
            if (c == '\n') return true;
            line += c;
        }
    }

private:
    int in_;
    int out_;
    bool owned_;
};

}  // namespace

std::unique_ptr<ITerminal> OpenTerminal() {
    if (!::isatty(STDIN_FILENO)) return nullptr;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return std::make_unique<FdTerminal>(fd, fd, true);
    return std::make_unique<FdTerminal>(STDIN_FILENO, STDERR_FILENO, false);
}

const char* AnswerLabel(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::Ok:
            return "OK";
        case MsgAnswer::Cancel:
            return "キャンセル";
        case MsgAnswer::Yes:
            return "はい";
        case MsgAnswer::No:
            return "いいえ";
        case MsgAnswer::Retry:
            return "再試行";
    }
    return "?";
}

CTerminalPrompt::CTerminalPrompt(std::ostream& out, std::ostream& err, ITerminal* terminal,
                                 bool assumeYes, bool allToErr)
    : out_(out), err_(err), terminal_(terminal), assumeYes_(assumeYes), allToErr_(allToErr) {}

MsgAnswer CTerminalPrompt::Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) {
    std::ostream& stream =
        allToErr_ || icon == MsgIcon::Warning || icon == MsgIcon::Error ? err_ : out_;
    MsgAnswer answer = MsgAnswer::Ok;
    if (buttons == MsgButtons::Ok) {
        stream << TerminalText(text) << '\n' << std::flush;
    } else {
        ButtonSet set = ButtonsOf(buttons);
        bool yes = assumeYes_ && buttons != MsgButtons::RetryCancel;
        if (!yes && terminal_) {
            answer = AskTerminal(text, buttons);
        } else {
            answer = yes ? set.positive.answer : set.negative.answer;
            stream << TerminalText(text) << '\n'
                   << ButtonsLabel(set) << " → " << AnswerLabel(answer)
                   << (yes ? "（--yes）" : "（端末がありません）") << '\n'
                   << std::flush;
        }
    }
    shown_.push_back({text, icon, buttons, answer});
    return answer;
}

MsgAnswer CTerminalPrompt::AskTerminal(const std::string& text, MsgButtons buttons) {
    ButtonSet set = ButtonsOf(buttons);
    // The terminal is written through its own descriptor, so text still buffered in the streams
    // could otherwise appear after the question.
    out_ << std::flush;
    err_ << std::flush;
    terminal_->Write(TerminalText(text) + "\n");
    std::string hint =
        ButtonsLabel(set) + " (" + set.positive.keys[0] + "/" + set.negative.keys[0] + "): ";
    std::string line;
    while (true) {
        terminal_->Write(hint);
        if (!terminal_->ReadLine(line)) {
            terminal_->Write("\n");
            // Asking again at end of input would loop forever, so it counts as the negative
            // answer.
            return set.negative.answer;
        }
        // " Yes\r" becomes "yes" and matches; an empty or unknown reply matches neither choice,
        // and the hint is written again.
        std::string input = Lower(Trimmed(line));
        if (Matches(set.positive, input)) return set.positive.answer;
        if (Matches(set.negative, input)) return set.negative.answer;
    }
}

}  // namespace orvo
