/*
 * Declares the grammar of orvo-convert with CLI11 and fills the caller's CommandLine from the
 * arguments. Folders and flags are bound by reference to its fields, so parsing writes straight
 * into them, while edits pass through ParseEdit in a callback. After a successful parse, the
 * subcommand that was seen selects line.command, and a rule spanning folders and edits is checked
 * by hand. Help and errors are printed here and end in an exit status; -1 tells the caller to run
 * the command.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TerminalText.h"

namespace orvo {
namespace {

// The exit codes repeat the values of ExitStatus, and the edit forms repeat the type names passed
// to AddEdit below. Nothing ties them together, so a change to either must be carried over here.
constexpr const char* kConvertFooter =
    "編集 (コマンドラインに書いた順に行います。行番号は inspect が表示する 1 からの番号で、\n"
    "追加した成果はその後に続きます):\n"
    "  --add AREA:PATH      ファイルを測量区域No AREA の成果として追加します (副題はファイル名)\n"
    "                       例: --add 1:/home/user/写真/設置状況.pdf\n"
    "  --mark ROWS          行を登録対象成果に設定します (ROWS はカンマ区切り)\n"
    "                       例: --mark 2,3\n"
    "  --unmark ROWS        行を登録対象から解除します\n"
    "                       例: --unmark 1\n"
    "  --area ROWS=AREA     行の測量区域Noを AREA にします\n"
    "                       例: --area 4,5=2\n"
    "  --subtitle ROW=TEXT  行の成果ファイル名副題を TEXT にします\n"
    "                       例: --subtitle 4=①測量標設置状況\n"
    "\n"
    "変換の前に、中断された変換が残っていれば後処理 (recover と同じ) を行います。\n"
    "同じ納品媒体フォルダを同時に変換することはできません。\n"
    "\n"
    "--dry-run では、変換で行うファイルの変更 (write 書き込み、rename 名称変更、copy コピー、\n"
    "delete 削除、create フォルダ作成) を行う順に一行ずつ表示し、納品媒体フォルダは変更\n"
    "しません。確認には OK/はい で答えたものとします。変換開始前の納品媒体の検査も行います。\n"
    "終了コード 0 はこのとおり変換できること、1 は変換できないこと (変換で表示される\n"
    "メッセージを表示します) を表します。\n"
    "中断された変換が残っている納品媒体フォルダでは後処理を行わず、1 で終了します。\n"
    "\n"
    "終了コード: 0 変換しました / 1 変換に失敗したか取り消されました (納品媒体フォルダは\n"
    "            変換前の状態に戻ります)、または他の変換処理が使用中です /\n"
    "            2 引数が正しくありません (存在しない行・測量区域、編集の書式) /\n"
    "            3 変換できない納品媒体です (納品媒体がない、非対応)\n"
    "\n"
    "例:\n"
    "  orvo-convert convert /media/disk1 --unmark 2 --add 1:追加写真.jpg --subtitle 4=南側 --yes\n"
    "  orvo-convert convert /media/disk1 /media/disk2 --yes --json\n"
    "  orvo-convert convert /media/disk1 --unmark 2 --dry-run";

// The key "interruptedConversion" is the one RunInspect sets. RunInspect writes its JSON before it
// tests for a missing medium, which is why output also accompanies status 3.
constexpr const char* kInspectFooter =
    "終了コード: 0 納品媒体の状態を表示しました / 2 引数が正しくありません /\n"
    "            3 納品媒体が見つかりません (--json のときも JSON は出力します)\n"
    "\n"
    "例:\n"
    "  orvo-convert inspect /media/disk1\n"
    "  orvo-convert inspect /media/disk1 --json\n"
    "\n"
    "中断された変換が残っている納品媒体フォルダでは、その旨を表示します (JSON では\n"
    "\"interruptedConversion\": true)。inspect は納品媒体フォルダを変更しません。";

// In RunRecover, having nothing to do counts as success, and a folder that cannot be opened gives
// 1, not 3.
constexpr const char* kRecoverFooter =
    "変換の記録 (納品媒体フォルダの .orvo-journal) が残っていれば、変換の確定前に中断された\n"
    "ものは変換前の状態に戻し、確定後に中断されたものは完了させます。\n"
    "\n"
    "終了コード: 0 納品媒体フォルダは整合した状態です (後処理がなかったときも) /\n"
    "            1 後処理に失敗したか、他の変換処理が使用中です / 2 引数が正しくありません\n"
    "\n"
    "例:\n"
    "  orvo-convert recover /media/disk1";

constexpr const char* kCheckFooter =
    "納品媒体フォルダを読み込み、納品前の検査を行います。所見ごとに一行 (重要度、納品媒体\n"
    "フォルダからの相対パス、行番号、コード、内容) を表示し、最後に件数を表示します。\n"
    "管理ファイルは納品媒体にある DTD で検証します (ネットワークやほかのファイルは読みません)。\n"
    "納品媒体フォルダは変更せず、読み取り専用の納品媒体も検査できます。\n"
    "\n"
    "終了コード: 0 エラーなし (警告はあってもかまいません) / 1 エラーあり /\n"
    "            2 引数が正しくありません / 3 納品媒体が見つかりません\n"
    "            (複数指定したときは最も悪いもの)\n"
    "\n"
    "例:\n"
    "  orvo-convert check /media/disk1\n"
    "  orvo-convert check /media/disk1 /media/disk2 --json";

// Replaces CLI11's labels, which are looked up by their English words. Subcommands share the app's
// formatter through a shared pointer, so one change covers their help too. The empty label for
// TEXT hides the type name CLI11 shows for string values.
void Japanese(CLI::App& app) {
    auto formatter = app.get_formatter();
    formatter->label("Usage", "使い方");
    formatter->label("OPTIONS", "オプション");
    formatter->label("SUBCOMMAND", "コマンド");
    formatter->label("Positionals", "引数");
    formatter->label("REQUIRED", "(必須)");
    formatter->label("TEXT", "");
    formatter->column_width(26);
}

// Every kind of edit is appended to the same vector, which is what preserves the order across
// different options. trigger_on_parse runs the callback at each occurrence instead of once per
// option at the end: `--mark 2 --unmark 3 --mark 4` gives Mark, Unmark, Mark. The callback keeps a
// reference to `edits`, so the vector must outlive the parse.
void AddEdit(CLI::App& convert, std::vector<Edit>& edits, EditKind kind, const char* typeName,
             const char* description) {
    convert
        .add_option_function<std::string>(
            OptionName(kind),
            [&edits, kind](const std::string& argument) {
                Edit edit;
                std::string error;
                // CLI::ValidationError derives from CLI::ParseError, so a malformed edit ends in
                // the same handler as any other bad argument.
                if (!ParseEdit(kind, argument, edit, error)) throw CLI::ValidationError(error);
                edits.push_back(std::move(edit));
            },
            description)
        ->type_name(typeName)
        ->trigger_on_parse();
}

}  // namespace

// Edits are stored while parsing is still going on, so `line` may be partly filled when a status
// other than -1 is returned.
int ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::ostream& out,
                     std::ostream& err) {
    CLI::App app(
        "地籍調査の納品媒体フォルダを調べ、成果を編集し、2017年版の要領へ変換します。\n"
        "変換は納品媒体フォルダの中で直接行います。途中で失敗したとき、取り消したときは\n"
        "変換前の状態に戻します。",
        "orvo-convert");
    Japanese(app);
    app.set_help_flag("-h,--help", "このヘルプを表示します");
    // These defaults reach only options created later, and a subcommand copies them when it is
    // added, so this must stay ahead of the add_subcommand calls.
    app.option_defaults()->group("オプション");
    // Exactly one subcommand is required; none at all is a parse error. The final else after
    // parsing relies on this.
    app.require_subcommand(1);
    app.footer("各コマンドの説明: orvo-convert COMMAND --help");

    // The app owns the subcommands; the raw pointers stay valid until this function returns and
    // are used again after parsing.
    CLI::App* inspect =
        app.add_subcommand("inspect", "納品媒体フォルダを読み込み、状態を表示します");
    inspect->group("コマンド");
    inspect->set_help_flag("-h,--help", "このヘルプを表示します");
    inspect
        ->add_option("FOLDER", line.inspect.folder, "納品媒体フォルダ (INDEX_D.XML のあるフォルダ)")
        ->required()
        ->type_name("");
    inspect->add_flag("--json", line.inspect.json, "結果を JSON (UTF-8) で出力します");
    inspect->footer(kInspectFooter);

    CLI::App* convert = app.add_subcommand("convert", "成果を編集し、納品媒体フォルダを変換します");
    convert->group("コマンド");
    convert->set_help_flag("-h,--help", "このヘルプを表示します");
    // The vector target lets the positional take several folders. Combining them with edits is
    // refused only after parsing.
    convert
        ->add_option("FOLDER", line.convert.folders,
                     "納品媒体フォルダ (編集がなければ複数指定でき、順に変換します)")
        ->required()
        ->type_name("");
    AddEdit(*convert, line.convert.edits, EditKind::Add, "AREA:PATH",
            "ファイルを測量区域 AREA に追加します");
    AddEdit(*convert, line.convert.edits, EditKind::Mark, "ROWS", "行を登録対象成果に設定します");
    AddEdit(*convert, line.convert.edits, EditKind::Unmark, "ROWS", "行を登録対象から解除します");
    AddEdit(*convert, line.convert.edits, EditKind::Area, "ROWS=AREA", "行の測量区域を変更します");
    AddEdit(*convert, line.convert.edits, EditKind::Subtitle, "ROW=TEXT",
            "行の成果ファイル名副題を変更します");
    convert->add_flag("-y,--yes", line.convert.yes,
                      "確認 (変換の実行・成果ファイルの削除) にすべて OK/はい で答えます");
    convert->add_flag("--dry-run", line.convert.dryRun,
                      "変換で行う変更を表示するだけで、納品媒体フォルダは変更しません");
    convert->add_flag("--json", line.convert.json,
                      "結果 (変換の成否と表示したメッセージ、--dry-run では変更の計画) を\n"
                      "JSON (UTF-8) で出力します");
    convert->footer(kConvertFooter);

    CLI::App* recover =
        app.add_subcommand("recover", "中断された変換 (強制終了、電源断など) の後処理を行います");
    recover->group("コマンド");
    recover->set_help_flag("-h,--help", "このヘルプを表示します");
    recover->add_option("FOLDER", line.recover.folders, "納品媒体フォルダ (複数指定できます)")
        ->required()
        ->type_name("");
    recover->footer(kRecoverFooter);

    CLI::App* check = app.add_subcommand("check", "納品媒体フォルダを検査します (変更しません)");
    check->group("コマンド");
    check->set_help_flag("-h,--help", "このヘルプを表示します");
    check->add_option("FOLDER", line.check.folders, "納品媒体フォルダ (複数指定できます)")
        ->required()
        ->type_name("");
    check->add_flag("--json", line.check.json, "所見を JSON (UTF-8) で出力します");
    check->footer(kCheckFooter);

    // CallForHelp also derives from ParseError, so it has to be caught first; otherwise --help
    // would be reported as an error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        // The exception text can repeat what the user typed, hence the pass through TerminalText.
        err << "orvo-convert: " << TerminalText(e.what()) << "\n"
            << "使い方は orvo-convert --help を参照して下さい。\n";
        // CLI11's own error codes are dropped in favour of the single documented status.
        return kExitBadArguments;
    }
    if (inspect->parsed()) {
        line.command = CommandLine::Command::Inspect;
    } else if (recover->parsed()) {
        line.command = CommandLine::Command::Recover;
    } else if (check->parsed()) {
        line.command = CommandLine::Command::Check;
    } else {
        line.command = CommandLine::Command::Convert;
        // Row and area numbers refer to one medium's list. `convert a b --mark 2` is therefore
        // refused, while `convert a --mark 2` and `convert a b` pass.
        if (line.convert.folders.size() > 1 && !line.convert.edits.empty()) {
            err << "orvo-convert: 編集 (--add, --mark, --unmark, --area, --subtitle) は納品媒体"
                   "フォルダを一つだけ指定したときに使えます。\n";
            return kExitBadArguments;
        }
    }
    // Lies outside the ExitStatus values 0 to 3, so it cannot be confused with a finished run.
    return -1;
}

}  // namespace orvo
