/*
 * Holds the console front-end's own texts as inline QString constants: the full help, the usage
 * errors and the notes written to standard error. Each text pairs a Traditional Chinese sentence
 * with its English one, and those holding %1 or %2 are filled with QString::arg before they are
 * printed. The transfers' own messages are not kept here; consoleui.cpp takes its list of failure
 * texts from transfer/texts.h instead.
 */
#pragma once
// Texts of the console itself: help and usage errors, each in Traditional Chinese and English.
// The messages of the transfers are those of the window version (transfer/texts.h).
#include <QString>

namespace exam::batch::texts {

// The same name that main.cpp sets as the application name and that the help's usage line repeats.
inline const QString ProgramName = QStringLiteral("exam-assistant-batch");

// The help describes behaviour that other code here has to match. The "[flags] " prefix, the " → "
// answer and the trailing empty line follow formatMessage. The first-line password read follows
// readPassword. Exit statuses 0 to 3 follow ExitStatus in batchrun.h. If you change that code,
// change this text as well, or the help will describe output the program no longer produces.
inline const QString Help = QStringLiteral(
    "用法 / Usage:\n"
    "  exam-assistant-batch [--folder 資料夾] --user 帳號 [--password-stdin] 指令 "
    "[--rebuild|--update]\n"
    "\n"
    "以命令列執行小幫手的資料轉換: 與視窗版相同的啟動順序、登入、轉換程序、訊息與設定檔 "
    "(ASSISTANT.INI)。\n"
    "Runs the assistant's transfers from the command line: the same start-up order, login,\n"
    "transfer procedures, messages and settings file (ASSISTANT.INI) as the window version.\n"
    "\n"
    "選項 / Options:\n"
    "  --folder 資料夾   電腦閱卷系統的資料夾 (含 exam.mdb 與 ASSISTANT.INI), "
    "預設為本程式所在的資料夾。\n"
    "                    The marking system's folder holding exam.mdb and ASSISTANT.INI;\n"
    "                    default: the folder of this program.\n"
    "  --user 帳號       登入的使用者帳號 (校務行政資料庫的使用者帳號表)。\n"
    "                    User name of the login (the school database's accounts).\n"
    "  --password-stdin  由標準輸入的第一行讀取密碼; 未指定時取自環境變數 EXAM_ASSISTANT_PASSWORD\n"
    "                    (未設定則為空白密碼)。\n"
    "                    Read the password from the first line of standard input; without it the\n"
    "                    password is taken from the environment variable EXAM_ASSISTANT_PASSWORD\n"
    "                    (empty when unset).\n"
    "                    密碼不接受寫在命令列上 (--password 會被拒絕), "
    "因為其他使用者可由行程清單看見。\n"
    "                    A password is never taken as an argument (--password is refused): other\n"
    "                    users could read it in the process list. The password is never printed.\n"
    "  --rebuild         import-roster: 回答 [是], 清除所有資料重新轉入\n"
    "                    (既有成績, 包括尚未匯出的成績, 一併清除)。\n"
    "                    Answer Yes: delete the roster with its scores, those not exported yet\n"
    "                    included, and build it anew.\n"
    "  --update          import-roster: 回答 [否], 更新資料, 既有成績保留。\n"
    "                    Answer No: update the roster; existing scores are kept.\n"
    "  -h, --help        顯示本說明。 / Show this help.\n"
    "  --version         顯示版本。 / Show the version.\n"
    "\n"
    "指令 / Commands:\n"
    "  import-departments  科別類組資料匯入 (視窗版中此項停用) / departments and class groups\n"
    "                      (disabled in the window version's menu)\n"
    "  import-classes      班級資料匯入 / classes\n"
    "  import-students     學生資料匯入 / students\n"
    "  import-subjects     科目資料匯入 / subjects\n"
    "  import-teachers     教師資料匯入 / teachers\n"
    "  import-courses      考試科目資料匯入 / exam subjects\n"
    "  import-roster       匯入考試資料, 需要 --rebuild 或 --update\n"
    "                      / the roster of the chosen assessment; needs --rebuild or --update\n"
    "  export-csv          產生轉檔: 成績寫成資料夾中的 CSV 檔 / scores to a CSV file in the "
    "folder\n"
    "  export-school       匯出: 成績寫回校務行政資料庫 / scores to the school database\n"
    "  最後三項需先在參數設定中選擇考試別, 否則不執行。\n"
    "  The last three run only while an assessment is chosen in the settings.\n"
    "\n"
    "輸出 / Output:\n"
    "  視窗版以訊息框顯示的每則訊息都印在標準輸出 (UTF-8): 第一行前加上方括號中的訊息框旗標值,\n"
    "  其餘各行照原樣, 最後接一個空行。\n"
    "  Every message that the window version shows in a box is printed to standard output "
    "(UTF-8):\n"
    "  its first line prefixed with the message box flags in brackets, further lines as they are,\n"
    "  then an empty line:\n"
    "      [0] 班級資料匯入完成!\n"
    "  旗標 / Flags: 0 確定 OK, 16 錯誤 critical, 48 警告 warning, 64 資訊 information,\n"
    "                3 是/否/取消 Yes/No/Cancel question, 52 是/否 警告 Yes/No warning.\n"
    "  問題由選項回答, 答案接在問題的最後一行之後, 以 \" → \" 分隔:\n"
    "  A question is answered from the options; the answer follows its last line after \" → \":\n"
    "      [3] 選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開 → 是\n"
    "  連線失敗的問題一律回答 [否] (結束)。 / The connection question is always answered No "
    "(end).\n"
    "  標準錯誤為終端機時顯示進度列與筆數 (000007/000120), 否則不顯示。\n"
    "  A progress bar with the counter (000007/000120) is drawn on standard error only when it is "
    "a\n"
    "  terminal. Notes such as the reason of a failed connection also go to standard error.\n"
    "\n"
    "結束狀態 / Exit status:\n"
    "  結束狀態依轉換的結果而定, 不只看訊息的圖示。\n"
    "  The status follows the outcome of the transfer, not only the icon of its message.\n"
    "  0  轉換完成, 訊息為完成、資訊或警告 (旗標 0、64、48); 警告的內容仍請閱讀\n"
    "     / the transfer finished; its message is a completion, information or warning\n"
    "     (flags 0, 64, 48), and a warning is still worth reading\n"
    "  1  轉換失敗: 錯誤訊息 (旗標 16), 或任何失敗的訊息, 不論其旗標 (例如 \"…匯出錯誤!\" 為 64),\n"
    "     有資料寫入失敗, 或有成績未匯出; 也包括未選擇考試別, 沒有做成的考試資料更新\n"
    "     (找不到學生, 或為保留尚未匯出的成績而取消), 以及無法寫出的訊息\n"
    "     / the transfer ended in failure: a critical message (flags 16), any failure text\n"
    "     whatever its flags (the export's \"…匯出錯誤!\" carries 64), refused rows, or scores\n"
    "     that an export did not send; also when no assessment is chosen, a roster update\n"
    "     left undone (no student met, or it would remove scores not exported yet), and\n"
    "     messages that could not be written\n"
    "  2  命令列用法錯誤 / usage error\n"
    "  3  啟動、連線或登入失敗 / start-up, connection or login failed\n");

// The usage errors below say what was wrong; this line points to the help. ExitStatus reserves
// status 2 for a wrong command line.
inline const QString UsageHint =
    QStringLiteral("請以 --help 查看用法。 / See --help for the usage.");
inline const QString NoCommand = QStringLiteral("未指定指令。 / No command given.");
inline const QString UnknownCommand = QStringLiteral("不明的指令 %1。 / Unknown command %1.");
// %1 is the extra word found after the command was already taken.
inline const QString SecondCommand =
    QStringLiteral("只能指定一個指令 (多出 %1)。 / Only one command may be given (extra: %1).");
inline const QString UnknownOption = QStringLiteral("不明的選項 %1。 / Unknown option %1.");
// MissingValue and UnexpectedValue both take the option as %1; the first is for options that need
// a value, the second for flags given one.
inline const QString MissingValue =
    QStringLiteral("選項 %1 需要一個值。 / Option %1 needs a value.");
inline const QString UnexpectedValue =
    QStringLiteral("選項 %1 不接受值。 / Option %1 takes no value.");
inline const QString RepeatedOption = QStringLiteral("選項 %1 重複。 / Option %1 is given twice.");
// The Chinese and English sentences are split by a newline, so each language is printed as a whole
// line of its own.
inline const QString PasswordRefused = QStringLiteral(
    "不接受 --password: 寫在命令列上的密碼, 其他使用者可由行程清單看見, 也會留在 shell "
    "的歷史紀錄中。"
    "請改用 --password-stdin 或環境變數 EXAM_ASSISTANT_PASSWORD。\n"
    "--password is refused: a password on the command line can be read by other users in the "
    "process list and stays in the shell history. Use --password-stdin or the environment "
    "variable EXAM_ASSISTANT_PASSWORD.");
inline const QString UserMissing =
    QStringLiteral("需以 --user 指定登入帳號。 / --user is required for the login.");
// These three texts limit --rebuild and --update to import-roster, where exactly one of them must
// answer the roster's Yes/No/Cancel question.
inline const QString RosterModeMissing = QStringLiteral(
    "import-roster 需要 --rebuild (清除所有資料重新轉入) 或 --update (更新資料)。\n"
    "import-roster needs --rebuild (delete and build anew) or --update (keep the scores).");
inline const QString RosterModeTwice =
    QStringLiteral("--rebuild 與 --update 只能擇一。 / --rebuild and --update exclude each other.");
inline const QString RosterModeElsewhere =
    QStringLiteral("%1 只用於 import-roster。 / %1 applies to import-roster only.");

// Notes on standard error
// Before the final message of a run that could not write some rows: every one of them follows,
// one a line. %1 the count.
inline const QString RefusedRowsHeading = QStringLiteral("寫入失敗的資料 (共 %1 筆):");
// Has no newline, so typing stays on the prompt's line; readPassword writes the newline itself
// after reading, because echo is off and the typed Enter is not shown.
inline const QString PasswordPrompt = QStringLiteral("密碼 / Password: ");
// Used when readPassword gets an empty read from the input, unlike a bare Enter, which gives an
// empty password.
inline const QString PasswordMissingInput = QStringLiteral(
    "沒有讀到密碼: 標準輸入已關閉或是空的 (--password-stdin 讀取第一行)。\n"
    "No password was read: standard input was closed or empty (--password-stdin reads its first "
    "line).\n");
// Covers both cases in which readPassword gives no password from the variable: unset, and set but
// empty.
inline const QString PasswordMissingVariable = QStringLiteral(
    "沒有密碼: 環境變數 EXAM_ASSISTANT_PASSWORD 未設定或是空的; 也可用 --password-stdin。\n"
    "No password: the environment variable EXAM_ASSISTANT_PASSWORD is unset or empty; "
    "--password-stdin reads it from standard input.\n");
// %1 is the reason the school database connection failed; the help promises this note on standard
// error while the connection question itself is answered No.
inline const QString SchoolReason =
    QStringLiteral("校務行政資料庫連線失敗的原因 / Why the school database failed: %1\n");
// %1 is SIGINT or SIGTERM, as named by signalName in interruption.cpp; endRun prints this only
// when holdCommits reports that nothing was committed, so the claim in the text holds.
inline const QString Interrupted = QStringLiteral(
    "執行已中斷 (%1), 本次執行沒有變更任何資料。 / The run was interrupted (%1); nothing was "
    "changed.\n");
// %1 the system's reason
inline const QString OutputLost = QStringLiteral(
    "無法寫出執行的訊息 (%1), 請檢查輸出的去處。 / The run's messages could not be written "
    "(%1).\n");
// %1 is the settings file, %2 the system's reason; the run carries on with the first-run values
// instead of stopping.
inline const QString SettingsNotWritten = QStringLiteral(
    "注意: 無法建立設定檔 %1, 本次使用預設值。 / Note: the settings file %1 could not be "
    "written; this run uses the first-run values. (%2)\n");

} // namespace exam::batch::texts
