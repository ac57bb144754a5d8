#pragma once
// Every message text the user sees, in one place. Control captions live with their dialogs.
#include <QString>

namespace exam::texts {

// --- Start-up ---------------------------------------------------------------------------------
inline const QString NoMarkingDatabase =
    QStringLiteral("請將小幫手程式放在電腦閱卷系統的資料夾下, 必須有 Access 資料庫檔 Exam.mdb!");
inline const QString SchoolConnectFailed =
    QStringLiteral("無法與校務行政資料庫伺服器連結,選擇[是]重新設定參數;選擇[否]結束離開!");
// The connection settings were changed from the menu and the new connection failed.
inline const QString SchoolReconnectFailed =
    QStringLiteral("無法以新的參數與校務行政資料庫伺服器連結, 請重新設定參數!");
// Put under SchoolConnectFailed or SchoolReconnectFailed in the same box, and under a transfer's
// failure text while the school database cannot be reached: %1 the driver's reason (never the
// password)
inline const QString SchoolConnectReason = QStringLiteral("\r\n\r\n原因: %1");
// %1 the file, %2 the driver's reason
inline const QString MarkingOpenFailed = QStringLiteral("無法開啟閱卷資料庫 %1!\r\n%2");
// The settings dialog stays open with what was typed; nothing is changed until a save succeeds.
inline const QString SettingsWriteFailed =
    QStringLiteral("參數無法寫入 %1, 設定未變更, 請修正後重新存入或放棄離開!\r\n%2");

// Reasons for SettingsWriteFailed (its %2): %1 the system's reason, or the key and the character
inline const QString SettingsReadFailed = QStringLiteral("無法讀取原有的設定檔: %1");
inline const QString SettingsSaveFailed = QStringLiteral("無法寫入設定檔: %1");
inline const QString SettingsUnencodable =
    QStringLiteral("%1 的內容有無法以 Big5 字碼儲存的字元「%2」");
// The same for a password, whose characters are never shown.
inline const QString SettingsUnencodableSecret =
    QStringLiteral("%1 的內容有無法以 Big5 字碼儲存的字元");
inline const QString SettingsLineBreak = QStringLiteral("%1 的內容不可包含換行字元");
inline const QString SettingsTooLong =
    QStringLiteral("%1 的內容太長, 設定檔每個項目最多只能保存 254 個位元組 (Big5 字碼)");
inline const QString SettingsBadName = QStringLiteral("設定檔的區段或項目名稱不正確: %1");
// The year goes into every query as a number and names the score file. The dialog stays open.
inline const QString SettingsYearNotNumber =
    QStringLiteral("「學年」必須是 1 到 3 位數字的民國學年 (例如 94 或 114), 設定未變更, "
                   "請修正後重新存入或放棄離開!");
// The tooltip of the settings dialog's fields that are shown but not stored.
inline const QString SettingUnused = QStringLiteral("此項目目前未使用, 不會儲存");
// Asked before a new school year or semester, or another school database, is saved while the
// rosters hold scores not yet exported: the next export would send them into the new term's
// records or into the other database. The question is the opening line, one consequence line for
// each change, then the choice; No keeps the dialog open with what was typed.
// %1 the rows by assessment ("定期評量一 3 筆、定期評量二 1 筆").
inline const QString UnexportedBeforeChange =
    QStringLiteral("考試科目資料中有尚未匯出到校務行政資料庫的成績或缺考資料 (%1)。\r\n");
// One assessment's part of %1 above: %1 its name, %2 the rows.
inline const QString UnexportedRowsOf = QStringLiteral("%1 %2 筆");
// The opening line instead when the rosters cannot be read (the marking program holds the file).
inline const QString UnexportedUnknown = QStringLiteral(
    "無法讀取考試科目資料, 因此無法確認是否有尚未匯出到校務行政資料庫的成績或缺考資料。\r\n");
// %1 and %2 the year and semester before, %3 and %4 after.
inline const QString TermChangeEffect =
    QStringLiteral("學年學期由 %1學年第%2學期 變更為 %3學年第%4學期 後, "
                   "這些資料匯出時將寫入新學期的學生成績紀錄。\r\n");
inline const QString TermChangeEffectIfAny =
    QStringLiteral("如有, 學年學期變更後, 這些資料匯出時將寫入新學期的學生成績紀錄。\r\n");
// %1 and %2 the school database before and after, each one of the two names below.
inline const QString SchoolChangeEffect = QStringLiteral(
    "校務行政資料庫由%1變更為%2後, 這些資料將匯出到新的資料庫, 不再寫入原來的資料庫。\r\n");
inline const QString SchoolChangeEffectIfAny = QStringLiteral(
    "如有, 校務行政資料庫變更後, 這些資料將匯出到新的資料庫, 不再寫入原來的資料庫。\r\n");
// A school database by its data source (%1) and, where one is set, its catalog (%2).
inline const QString SchoolDatabaseName = QStringLiteral("「%1」");
inline const QString SchoolDatabaseNameInCatalog = QStringLiteral("「%1」(資料庫名稱「%2」)");
inline const QString ChangeAnyway =
    QStringLiteral("選擇[是]仍然變更, 選擇[否]回到參數設定 (建議先匯出成績再變更)");
// The settings file at start-up, read in part or not at all: %1 the file, %2 the reason
inline const QString SettingsTooLarge =
    QStringLiteral("設定檔 %1 超過 1 MiB, 只讀取了前 1 MiB 的內容, 其餘設定使用預設值!");
inline const QString SettingsNotRead = QStringLiteral("無法讀取設定檔 %1 (%2), 本次使用預設值!");
// A first start whose settings file could not be written (a folder that refuses new files).
inline const QString SettingsNotCreated = QStringLiteral("無法建立設定檔 %1 (%2), 本次使用預設值!");
inline const QString NotARegularFile = QStringLiteral("不是一般檔案");
inline const QString FileTooLarge = QStringLiteral("檔案超過 1 MiB");

// In place of a school driver's reason that names the database password.
inline const QString DriverMessageHoldsPassword =
    QStringLiteral("(驅動程式的訊息中含有資料庫密碼, 因此不顯示)");

// --- Login (title "登入") ---------------------------------------------------------------------
inline const QString LoginTitle = QStringLiteral("登入");
inline const QString LoginNoAccounts = QStringLiteral("無符合之使用者，請重新輸入!");
inline const QString LoginNoSuchUser = QStringLiteral("無此使用者帳號，請重新輸入!");
inline const QString LoginWrongPassword = QStringLiteral("使用者密碼錯誤，請重新輸入!");
// %1: the driver's reason. The table is read again at the next attempt.
inline const QString LoginAccountsUnreadable =
    QStringLiteral("無法讀取校務行政資料庫的使用者帳號資料 (basnet), 請檢查資料庫連結後重新登入!\r\n%1");

// --- About box --------------------------------------------------------------------------------
inline const QString NoSystemInformation = QStringLiteral("目前無法提供系統資訊");

// --- Exam-data menu captions ------------------------------------------------------------------
inline const QString MenuImport = QStringLiteral("匯入");
inline const QString MenuMakeFile = QStringLiteral("產生轉檔");
inline const QString MenuExport = QStringLiteral("匯出");
inline const QString MenuTermYear = QStringLiteral("學年第");
inline const QString MenuTermSemester = QStringLiteral("學期");
inline const QString MenuExamData = QStringLiteral("考試資料");

// --- Master-data imports ----------------------------------------------------------------------
struct ImportTexts
{
    QString failure;    // flags 16
    QString empty;      // flags 64
    QString completion; // flags 0
};

inline const ImportTexts ClassGroups{QStringLiteral("類組資料匯入失敗, 請重新執行!"),
                                     QStringLiteral("沒有可供匯入的類組資料!"),
                                     QStringLiteral("類組資料匯入完成!")};
inline const ImportTexts Departments{QStringLiteral("科別資料匯入失敗, 請重新執行!"),
                                     QStringLiteral("沒有可供匯入的科別資料!"),
                                     QStringLiteral("科別資料匯入完成!")};
inline const ImportTexts Classes{QStringLiteral("班級資料匯入失敗, 請重新執行!"),
                                 QStringLiteral("沒有可供匯入的班級資料!"),
                                 QStringLiteral("班級資料匯入完成!")};
inline const ImportTexts Students{QStringLiteral("學生資料匯入失敗, 請重新執行!"),
                                  QStringLiteral("沒有可供匯入的學生資料!"),
                                  QStringLiteral("學生資料匯入完成!")};
inline const ImportTexts Subjects{QStringLiteral("科目資料匯入失敗, 請重新執行!"),
                                  QStringLiteral("沒有可供匯入的科目資料!"),
                                  QStringLiteral("科目資料匯入完成!")};
inline const ImportTexts Teachers{QStringLiteral("教師資料匯入失敗, 請重新執行!"),
                                  QStringLiteral("沒有可供匯入的教師資料!"),
                                  QStringLiteral("教師資料匯入完成!")};
inline const ImportTexts Courses{QStringLiteral("考試科目資料匯入失敗, 請重新執行!"),
                                 QStringLiteral("沒有可供匯入的考試科目資料!"),
                                 QStringLiteral("考試科目資料匯入完成!")};

// Duplicate-key report: previous label + DuplicateAnd + labels + middle + key + "!" + CR LF
inline const QString DuplicateAnd = QStringLiteral(" 與 [");
inline const QString DuplicateClass = QStringLiteral("] 有相同班級代號 - ");
inline const QString DuplicateStudent = QStringLiteral("] 有相同班級座號 - ");
inline const QString DuplicateTeacher = QStringLiteral("] 有相同帳號 - ");
inline const QString PleaseCheck = QStringLiteral("請檢查!");
// Added after a run's final text when the marking database refused rows; %1 the count.
inline const QString RowsRefused = QStringLiteral("有 %1 筆資料寫入失敗, 請檢查!");
// Under RowsRefused: the rows by name ("key: reason"), the first few, then these.
// %1 how many more rows the file holds
inline const QString RefusedMore = QStringLiteral("…另有 %1 筆, 請見檔案");
// %1 the file that lists every refused row
inline const QString RefusedFileWritten = QStringLiteral("寫入失敗的資料已全部列於檔案 %1");
// %1 the file, %2 the system's reason
inline const QString RefusedFileFailed = QStringLiteral("寫入失敗的資料無法存入檔案 %1: %2");
// The file: its name "<transfer>_寫入失敗_<date-time>.txt", and its first line: %1 the transfer,
// %2 the date and time, %3 the count.
inline const QString RefusedFileWord = QStringLiteral("寫入失敗");
inline const QString RefusedFileHeading = QStringLiteral("%1 寫入失敗的資料 (%2), 共 %3 筆:");
// The reason of a refused row when the database gave none.
inline const QString RefusedNoReason = QStringLiteral("資料庫未提供原因");
// The reason of a refused row in words: %1 the words, %2 the database's own text.
inline const QString RefusedInWords = QStringLiteral("%1 (資料庫訊息: %2)");
// %1 the column, %2 how many characters it holds
inline const QString RefusedTooLong = QStringLiteral("「%1」欄位最多只能有 %2 個字");
inline const QString RefusedCheck = QStringLiteral("不符合資料表的檢查條件");
// %1 the columns that must not repeat
inline const QString RefusedDuplicate = QStringLiteral("與已有的資料重複 (%1)");
// %1 the column
inline const QString RefusedEmpty = QStringLiteral("「%1」欄位不可空白");
inline const QString RefusedType = QStringLiteral("資料型態與欄位不符");
inline const QString RefusedTooBig = QStringLiteral("資料太長, 資料庫無法存入");

// The placeholder teacher
inline const QString NoTeacherNo = QStringLiteral("ZZZZ");
inline const QString NoTeacherName = QStringLiteral("未設定");

// --- Exam data (each message follows the term prefix) -----------------------------------------
inline const QString RosterQuestion =
    QStringLiteral("選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開");
inline const QString RosterFailed = QStringLiteral("考試科目資料匯入失敗, 請重新執行!");
inline const QString RosterEmpty = QStringLiteral("沒有可供匯入的考試科目資料!");
inline const QString RosterDone = QStringLiteral("考試科目資料匯入完成!");
// An update run that found no student in `name` for any grade: it removed nothing.
inline const QString RosterNoStudents =
    QStringLiteral("沒有符合的學生資料, 原有的考試科目資料全部保留, 請檢查學生資料!");
// Added after RosterDone when an update removed rows that carried a score, an absent mark or an
// export state; %1 the count.
inline const QString RowsWithMarksRemoved =
    QStringLiteral("有 %1 筆已有成績、缺考或匯出註記的資料已刪除, 請檢查!");
// Asked (Yes/No) before an update removes rows whose score or absent mark has not reached the
// school database yet; %1 the count. The roster is left as it was while the question is open.
inline const QString UnexportedRowsQuestion = QStringLiteral(
    "有 %1 筆尚未匯出的成績或缺考資料, 其學生或科目已不在本次轉入的資料中, 更新時將被刪除。\r\n"
    "選擇[是]仍然更新並刪除這些資料, 選擇[否]保留原有資料不更新");
// The answer was No.
inline const QString UnexportedRowsKept = QStringLiteral(
    "更新已取消, 原有的考試科目資料全部保留, 請先匯出成績或檢查學生資料!");
// Asked (Yes/No) after the roster question's Yes, before a rebuild empties a roster that holds
// scores or absent marks not in the school database yet; %1 the count.
inline const QString RebuildUnexportedQuestion = QStringLiteral(
    "考試科目資料中有 %1 筆尚未匯出的成績或缺考資料, 清除所有資料重新轉入後, 這些資料將無法復原。\r\n"
    "選擇[是]仍然清除並重新轉入, 選擇[否]保留原有資料不轉入");
// The answer was No.
inline const QString RebuildCancelled = QStringLiteral(
    "重新轉入已取消, 原有的考試科目資料全部保留。請先匯出成績再重新轉入, "
    "或重新執行後選擇[否]更新資料 (保留既有成績)!");
// After the completion text of a rebuild that the answer Yes let empty such rows; %1 the count.
inline const QString UnexportedRowsCleared =
    QStringLiteral("已清除 %1 筆尚未匯出的成績或缺考資料!");

inline const QString ExportNothing = QStringLiteral("沒有可供匯出的成績資料!");
inline const QString ExportError = QStringLiteral("考試科目成績資料匯出錯誤!");
inline const QString ExportDone = QStringLiteral("考試科目成績資料匯出完成!");
// Added after ExportError: what the failed run left behind.
inline const QString ExportNothingWritten =
    QStringLiteral("校務行政資料庫的成績沒有任何變更, 所有成績仍待匯出!");
inline const QString ExportNotMarked =
    QStringLiteral("成績已寫入校務行政資料庫, 但無法標記為已匯出, 下次匯出時將再寫入一次!");
// %1 the count of ready rows that have no assessment record in the school database
inline const QString ExportNoRecord =
    QStringLiteral("有 %1 筆成績在校務行政資料庫找不到學生成績紀錄, 未標記為已匯出, 請檢查!");
// %1 the count of ready rows whose score is no score (text, infinite, beyond the column)
inline const QString ExportUnreadable = QStringLiteral(
    "有 %1 筆成績不是有效的分數 (不是數字或超出成績欄位範圍), 未匯出, 未標記為已匯出, 請檢查!");
// %1 the count of absent rows whose assessment record still holds a score sent earlier
inline const QString ExportAbsentKeepsScore =
    QStringLiteral("有 %1 筆缺考資料在校務行政資料庫仍留有先前匯出的成績, 未予變更, 請檢查!");
// %1 the count of scores that a later row of the same student number and subject replaced
inline const QString ExportSharedStudentNumber =
    QStringLiteral("有 %1 筆成績的學號與科目和另一筆相同 (學號重複), 寫入同一筆學生成績紀錄, "
                   "已被後一筆的成績取代, 請檢查!");

inline const QString FileNothing = QStringLiteral("沒有可供匯出檔案的成績資料!");
inline const QString FileDone = QStringLiteral("考試科目成績資料匯出檔案完成!");
inline const QString FileWord = QStringLiteral("檔案");
inline const QString FileError = QStringLiteral("考試科目成績資料匯出檔案錯誤!");
// Added after FileError when the file itself could not be written; %1 the file, %2 the system's
// reason.
inline const QString FileNotWritten = QStringLiteral(
    "無法寫入檔案 %1 (%2), 原有的檔案沒有變更; 請關閉開啟該檔案的程式或檢查磁碟空間後重新執行!");
// %1 the count of present rows whose score is no score (text, infinite, beyond the column)
inline const QString FileUnreadable = QStringLiteral(
    "有 %1 筆成績不是有效的分數 (不是數字或超出成績欄位範圍), 未寫入檔案, 該欄空白, 請檢查!");
// %1 the count of scores that a later row of the same student number and subject replaced
inline const QString FileSharedStudentNumber =
    QStringLiteral("有 %1 筆成績的學號與科目和另一筆相同 (學號重複或空白), 檔案中每個學號只有一行, "
                   "已被後一筆的成績取代, 請檢查!");
// %1 the number of subjects found
inline const QString FileTooManySubjects =
    QStringLiteral("考試科目共 %1 科, 超過檔案可容納的 20 科, 無法匯出檔案!");
// %1 the value, %2 the character
inline const QString FileUnencodable =
    QStringLiteral("「%1」含有無法以 Big5 字碼寫入檔案的字「%2」, 請修正後重新執行!");
// %1 the value
inline const QString FileSeparator =
    QStringLiteral("「%1」含有逗號或換行字元, 寫入檔案會使欄位錯亂, 請修正後重新執行!");

// %1 the semester setting, which names the file
inline const QString FileBadSemester =
    QStringLiteral("學期設定「%1」不能做為檔名的一部分, 請在參數設定中修正後重新執行!");

// Shown by the batch front-end when an exam-data command runs while no assessment is chosen.
inline const QString NoAssessmentChosen =
    QStringLiteral("尚未選擇考試別, 請先在「參數設定」選擇校務行政考試別!");

} // namespace exam::texts
