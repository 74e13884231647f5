// How the command line answers the system's messages: on the terminal, from --yes, or with
// the negative answer when there is no terminal; and where each text is printed.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "TerminalPrompt.h"

namespace orvo {
namespace {

// Drives CTerminalPrompt with string streams and a FakeTerminal that hands out scripted lines and
// records what is written to it. The last three constructor arguments steer a message: the
// terminal, or nullptr for none; a flag that confirms without asking; and a flag that moves
// information from standard output to standard error. A question goes to the terminal if there is
// one and the flag does not settle it, otherwise to a stream chosen by its icon. The prompt also
// records its messages in shown(), with the text as it was passed in.
class FakeTerminal final : public ITerminal {
public:
    explicit FakeTerminal(std::deque<std::string> lines) : lines_(std::move(lines)) {}
    void Write(const std::string& text) override { written += text; }
    bool ReadLine(std::string& line) override {
        // False stands for end of input. It ends the asking when no scripted line was accepted,
        // and keeps front() from being called on an empty queue.
        if (lines_.empty()) return false;
        line = lines_.front();
        lines_.pop_front();
        return true;
    }
    std::string written;

private:
    std::deque<std::string> lines_;
};

const std::string kConfirm = "納品媒体フォルダの変換を行います。";

TEST(TerminalPromptTest, AsksOnTheTerminal) {
    // Lines are read until one fits the buttons. Surrounding white space and letter case do not
    // count, as " OK\r" shows. When the lines run out, the answer is the negative button, Cancel
    // or No.
    struct Case {
        MsgButtons buttons;
        std::deque<std::string> input;
        MsgAnswer answer;
    } cases[] = {
        {MsgButtons::OkCancel, {"o"}, MsgAnswer::Ok},
        {MsgButtons::OkCancel, {" OK\r"}, MsgAnswer::Ok},
        {MsgButtons::OkCancel, {"c"}, MsgAnswer::Cancel},
        {MsgButtons::OkCancel, {"", "what", "ok"}, MsgAnswer::Ok},  // asked again
        {MsgButtons::OkCancel, {}, MsgAnswer::Cancel},              // end of input
        {MsgButtons::YesNo, {"y"}, MsgAnswer::Yes},
        {MsgButtons::YesNo, {"はい"}, MsgAnswer::Yes},
        {MsgButtons::YesNo, {"o"}, MsgAnswer::No},  // "o" is no answer to Yes/No; then EOF
        {MsgButtons::RetryCancel, {"r"}, MsgAnswer::Retry},
        {MsgButtons::RetryCancel, {"キャンセル"}, MsgAnswer::Cancel},
    };
    for (auto& c : cases) {
        FakeTerminal terminal(c.input);
        std::ostringstream out, err;
        CTerminalPrompt prompt(out, err, &terminal, false, false);
        EXPECT_EQ(prompt.Ask(kConfirm, MsgIcon::Warning, c.buttons), c.answer)
            << ToString(c.buttons) << " " << (c.input.empty() ? "" : c.input.front());
        // rfind with position 0 matches only at the start, so the message must come before
        // anything else written.
        EXPECT_EQ(terminal.written.rfind(kConfirm + "\n", 0), 0u) << terminal.written;
        EXPECT_EQ(out.str() + err.str(), "");
        // One question makes one record, even where the script needed three lines to answer it.
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].answer, c.answer);
    }
}

TEST(TerminalPromptTest, WithoutATerminalAnswersNegativelyAndYesOnlyConfirms) {
    // The flag turns OkCancel and YesNo positive but leaves RetryCancel at Cancel, since an
    // automatic Retry could repeat a failing step without end.
    struct Case {
        bool yes;
        MsgButtons buttons;
        MsgAnswer answer;
    } cases[] = {
        {false, MsgButtons::OkCancel, MsgAnswer::Cancel},
        {false, MsgButtons::YesNo, MsgAnswer::No},
        {false, MsgButtons::RetryCancel, MsgAnswer::Cancel},
        {true, MsgButtons::OkCancel, MsgAnswer::Ok},
        {true, MsgButtons::YesNo, MsgAnswer::Yes},
        {true, MsgButtons::RetryCancel, MsgAnswer::Cancel},
        {false, MsgButtons::Ok, MsgAnswer::Ok},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        CTerminalPrompt prompt(out, err, nullptr, c.yes, false);
        EXPECT_EQ(prompt.Ask("質問", MsgIcon::Information, c.buttons), c.answer);
        EXPECT_EQ(out.str().rfind("質問\n", 0), 0u);
        // A lone OK button leaves nothing to choose, so no answer line is demanded for it.
        if (c.buttons != MsgButtons::Ok) {
            EXPECT_NE(out.str().find(std::string("→ ") + AnswerLabel(c.answer)), std::string::npos)
                << out.str();
        }
    }
}

TEST(TerminalPromptTest, WithYesRetryIsStillAskedOnTheTerminal) {
    // There is one scripted line for two questions. If the confirmation read it, none would be
    // left for the retry and the answer would be Cancel.
    FakeTerminal terminal({"r"});
    std::ostringstream out, err;
    CTerminalPrompt prompt(out, err, &terminal, true, false);
    EXPECT_EQ(prompt.Ask(kConfirm, MsgIcon::Information, MsgButtons::OkCancel), MsgAnswer::Ok);
    EXPECT_EQ(prompt.Ask("再試行?", MsgIcon::Warning, MsgButtons::RetryCancel), MsgAnswer::Retry);
    EXPECT_EQ(terminal.written.find(kConfirm), std::string::npos);
}

TEST(TerminalPromptTest, PrintsWarningsAndErrorsToStandardError) {
    std::ostringstream out, err;
    CTerminalPrompt prompt(out, err, nullptr, false, false);
    prompt.Show("情報", MsgIcon::Information);
    prompt.Show("警告", MsgIcon::Warning);
    prompt.Show("エラー\n二行目", MsgIcon::Error);
    EXPECT_EQ(out.str(), "情報\n");
    EXPECT_EQ(err.str(), "警告\nエラー\n二行目\n");

    std::ostringstream jsonOut, jsonErr;
    // With the last flag set, information goes to standard error too and standard output stays
    // empty.
    CTerminalPrompt quiet(jsonOut, jsonErr, nullptr, false, true);
    quiet.Show("情報", MsgIcon::Information);
    EXPECT_EQ(jsonOut.str(), "");
    EXPECT_EQ(jsonErr.str(), "情報\n");
    ASSERT_EQ(prompt.shown().size(), 3u);
    EXPECT_EQ(prompt.shown()[2].icon, MsgIcon::Error);
}

// A message naming a file from a medium: shown with its controls escaped wherever it is
// printed, kept as it is for the JSON report.
TEST(TerminalPromptTest, ShowsControlsInTheTextAsEscapes) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\x9B2J" in
    // one piece would read 9B2 as a single number.
    const std::string text =
        "削除します:\nTF\xC2\x9B"
        "2J\r\xE2\x80\xAE"
        "FDP.PDF";
    const std::string shown = "削除します:\nTF\\x9b2J\\x0d\\u202eFDP.PDF\n";
    FakeTerminal terminal({"y"});
    std::ostringstream out, err;
    CTerminalPrompt asking(out, err, &terminal, false, false);
    asking.Ask(text, MsgIcon::Warning, MsgButtons::YesNo);
    EXPECT_EQ(terminal.written.substr(0, shown.size()), shown);

    CTerminalPrompt printing(out, err, nullptr, false, false);
    printing.Show(text, MsgIcon::Information);
    printing.Ask(text, MsgIcon::Warning, MsgButtons::OkCancel);
    EXPECT_EQ(out.str(), shown);
    // Only the beginning is compared, because the chosen answer is printed after the question.
    EXPECT_EQ(err.str().substr(0, shown.size()), shown);
    ASSERT_EQ(printing.shown().size(), 2u);
    // The record keeps the raw text; escaping applies only to what is printed.
    EXPECT_EQ(printing.shown()[0].text, text);
}

}  // namespace
}  // namespace orvo
