#include "core/operations/PreConversionChecks.h"

#include "core/base/PathOps.h"
#include "core/fileops/NameCacheScope.h"
#include "core/fileops/Prompt.h"
#include "core/journal/Journal.h"
#include "core/model/MediaSession.h"
#include "core/names/FolderNameCache.h"

namespace orvo {
namespace {

constexpr const char* kCannotWrite = "納品媒体フォルダへ書き込むことができません。";
constexpr const char* kCancelled = "変換をキャンセルしました。";
constexpr const char* kAskDelete =
    "既に納品媒体に登録されている成果で、変換対象外に指定されている成果があります。"
    "変換を実行すると、これらのファイルを納品媒体から削除します。\n"
    "削除したファイルを復帰することはできません。\n\n"
    "処理を続行してもよろしいですか？";

}  // namespace

bool CheckBeforeConversion(CMediaSession& session) {
    IPrompt& prompt = session.prompt();
    CFileOps& ops = session.fileOps();
    const std::string& media = session.folderPath();

    // The test file's flush waits for the disk while the files are looked for; a medium that
    // cannot be written to at all is known at once. Where it cannot be an unnamed file it is
    // the journal's draft, which recovery removes when the power goes before the file does.
    CFileOps::WritableCheck writable = ops.StartFolderWritableCheck(media, kJournalDraftName);
    if (!writable.Started()) {
        prompt.Show(kCannotWrite, MsgIcon::Error);
        return false;
    }

    const int count = session.GetDeliverableCount();
    {
        CNameCacheScope names(ops);  // one listing per record folder instead of a stat per file
        for (int row = 0; row < count; ++row) {
            const SEIKAITEM& item = session.GetDeliverable(row);
            if (item.toRegister && !ops.ConfirmFileExists(item.sourcePath)) {
                prompt.Show(kCancelled, MsgIcon::Information);
                return false;
            }
        }
    }
    if (!writable.Finish()) {
        prompt.Show(kCannotWrite, MsgIcon::Error);
        return false;
    }

    // One question covers every unmarked file of the medium; files outside it are left alone.
    for (int row = 0; row < count; ++row) {
        const SEIKAITEM& item = session.GetDeliverable(row);
        if (item.toRegister || media.empty() || !IsInsideFolder(item.sourcePath, media)) continue;
        if (prompt.Ask(kAskDelete, MsgIcon::Warning, MsgButtons::YesNo) == MsgAnswer::Yes)
            return true;
        prompt.Show(kCancelled, MsgIcon::Information);
        return false;
    }
    return true;
}

}  // namespace orvo
