// The command line: edits in the order given, bad arguments, Japanese help.
#include <gtest/gtest.h>

#include <sstream>

#include "CommandLine.h"

namespace orvo {
namespace {

// Feeds literal argument lists to ParseCommandLine and checks the returned status, the filled
// CommandLine and the text on both streams. Parse collects all four into one Parsed value, which
// each test then inspects. A status of -1 means that parsing succeeded and line holds a command to
// carry out; help gives 0 and bad arguments give kExitBadArguments.
struct Parsed {
    int status;
    CommandLine line;
    std::string out;
    std::string err;
};

Parsed Parse(std::vector<const char*> args) {
    // Slot 0 of an argument vector is the program name, so the tests list only what follows it. An
    // empty list still reaches the parser as one argument.
    args.insert(args.begin(), "orvo-convert");
    Parsed p;
    std::ostringstream out, err;
    p.status = ParseCommandLine(static_cast<int>(args.size()), args.data(), p.line, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(CommandLineTest, CollectsEditsInCommandLineOrder) {
    // Both spellings of a value are mixed, "--mark 1" and "--mark=3", and the folder stands
    // between two edits. Neither may disturb the order, and "4=x" must keep its own equals sign.
    Parsed p = Parse({"convert", "--mark", "1", "/m", "--add", "2:/a.pdf", "--mark=3", "--subtitle",
                      "4=x", "--unmark", "1,2", "--area", "4=2", "--yes"});
    ASSERT_EQ(p.status, -1) << p.err;
    ASSERT_EQ(p.line.command, CommandLine::Command::Convert);
    EXPECT_EQ(p.line.convert.folders, std::vector<std::string>{"/m"});
    EXPECT_TRUE(p.line.convert.yes);
    EXPECT_FALSE(p.line.convert.json);
    std::vector<std::string> order;
    // Turning the kind back into its option name checks kind, argument and position in one
    // comparison. --yes sets a flag and must not appear in the list.
    for (const Edit& e : p.line.convert.edits)
        order.push_back(std::string(OptionName(e.kind)) + " " + e.argument);
    EXPECT_EQ(order, (std::vector<std::string>{"--mark 1", "--add 2:/a.pdf", "--mark 3",
                                               "--subtitle 4=x", "--unmark 1,2", "--area 4=2"}));
}

TEST(CommandLineTest, TakesSeveralFoldersWithoutEdits) {
    Parsed p = Parse({"convert", "/a", "/b", "--json"});
    ASSERT_EQ(p.status, -1) << p.err;
    EXPECT_EQ(p.line.convert.folders, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(p.line.convert.json);

    Parsed i = Parse({"inspect", "/a", "--json"});
    ASSERT_EQ(i.status, -1) << i.err;
    EXPECT_EQ(i.line.command, CommandLine::Command::Inspect);
    EXPECT_EQ(i.line.inspect.folder, "/a");
    EXPECT_TRUE(i.line.inspect.json);
}

TEST(CommandLineTest, BadArgumentsExitWithTwo) {
    // Two folders are refused here only because an edit comes with them; "/a" and "/b" without an
    // edit are accepted in the test above.
    std::vector<std::vector<const char*>> cases = {
        {},
        {"frobnicate"},
        {"inspect"},
        {"inspect", "/a", "/b"},
        {"convert"},
        {"convert", "/m", "--mark", "x"},
        {"convert", "/m", "--add", "1"},
        {"convert", "/m", "--area", "1"},
        {"convert", "/m", "--subtitle", "text"},
        {"convert", "/m", "--mark"},
        {"convert", "/a", "/b", "--mark", "1"},
        {"convert", "/m", "--bogus"},
    };
    for (const auto& args : cases) {
        Parsed p = Parse(args);
        std::string joined;
        for (const char* a : args) joined += std::string(a) + " ";
        EXPECT_EQ(p.status, kExitBadArguments) << joined;
        EXPECT_NE(p.err.find("orvo-convert: "), std::string::npos) << joined;
        // The complaint belongs on the error stream alone, so a script reading standard output
        // gets nothing.
        EXPECT_EQ(p.out, "") << joined;
    }
    EXPECT_NE(Parse({"convert", "/m", "--mark", "x"}).err.find("ROWS の形で指定して下さい"),
              std::string::npos);
}

TEST(CommandLineTest, HelpIsJapaneseWithAnExampleOfEachEdit) {
    Parsed top = Parse({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("使い方"), std::string::npos) << top.out;
    EXPECT_NE(top.out.find("inspect"), std::string::npos);
    EXPECT_NE(top.out.find("convert"), std::string::npos);

    Parsed convert = Parse({"convert", "--help"});
    EXPECT_EQ(convert.status, 0);
    for (const char* example :
         {"例: --add 1:", "例: --mark 2,3", "例: --unmark 1", "例: --area 4,5=2",
          "例: --subtitle 4=", "--yes", "--json", "終了コード"})
        EXPECT_NE(convert.out.find(example), std::string::npos) << example << "\n" << convert.out;

    Parsed inspect = Parse({"inspect", "-h"});
    EXPECT_EQ(inspect.status, 0);
    EXPECT_NE(inspect.out.find("納品媒体フォルダ"), std::string::npos) << inspect.out;
}

}  // namespace
}  // namespace orvo
