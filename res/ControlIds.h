// The numbers of the dialogs' controls, each defined once here and used by name everywhere:
// by the templates (res/DialogTemplates.cpp), the dialog classes and the tests. A number is
// unique within its dialog only; different dialogs reuse the same numbers. The numbers are
// those the dialogs have always had (a control's widget is named "ctl" and its number), so a
// new control takes a free number instead of renumbering the others. Plain data, no toolkit.
#pragma once

namespace zv::res {

// Every dialog: the buttons that end it (exec() returns their number) and the controls
// nobody refers to.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

// Main dialog (IDD_ZARVENDI_DIALOG).
inline constexpr int IDC_LIST = 1000;  // the source files
inline constexpr int IDC_ADD = 1001;
inline constexpr int IDC_BROWSE = 1002;  // chooses the target folder
inline constexpr int IDC_TARGET = 1003;  // shows the target folder
inline constexpr int IDC_COUNT = 1004;   // the number of files in the list
inline constexpr int IDC_REMOVE = 1005;
inline constexpr int IDC_OPTIONS = 1006;  // hidden and disabled
inline constexpr int IDC_PREVIEW = 1007;  // shows what a run would change, writes nothing
inline constexpr int IDC_PROGRESS = 1008;

// Options dialog (IDD_OPTIONS). The radio buttons of each group in their order in the group,
// which is their option index; the first of each group stands for the group.
inline constexpr int IDC_SOURCE_AUTODETECT = 1008;
inline constexpr int IDC_SOURCE_DOS = 1000;
inline constexpr int IDC_SOURCE_WINDOWS = 1001;
inline constexpr int IDC_SOURCE_MAC = 1009;
inline constexpr int IDC_SOURCE_SZ = 1002;
inline constexpr int IDC_SOURCE_SS = 1003;
inline constexpr int IDC_SOURCE_UTF8 = 1011;
inline constexpr int IDC_TARGET_DOS = 1004;
inline constexpr int IDC_TARGET_WINDOWS = 1005;
inline constexpr int IDC_TARGET_MAC = 1010;
inline constexpr int IDC_TARGET_SZ = 1006;
inline constexpr int IDC_TARGET_SS = 1007;
inline constexpr int IDC_TARGET_UTF8 = 1012;
// The check boxes for restoring a transliterated source.
inline constexpr int IDC_CAPITALS = 1013;
inline constexpr int IDC_SWISS = 1014;
// The encoding of a transliterated source and of a transliterated target, what to do with an
// existing target, and the words that keep their pairs.
inline constexpr int IDC_SOURCE_ENCODING = 1015;
inline constexpr int IDC_TARGET_ENCODING = 1016;
inline constexpr int IDC_OVERWRITE = 1017;
inline constexpr int IDC_KEEP_WORDS = 1018;
// Undo the damage of a program that read a text in the wrong encoding.
inline constexpr int IDC_REPAIR = 1019;

// About box (IDD_ABOUTBOX).
inline constexpr int IDC_VERSION = 1004;
inline constexpr int IDC_LICENCE = 1005;
inline constexpr int IDC_WEB = 1009;
inline constexpr int IDC_MAIL = 1010;

// The page of the link properties sheet (IDD_HLINK_PAGE).
inline constexpr int IDC_TEXT = 1009;
inline constexpr int IDC_URL_LABEL = 1010;
inline constexpr int IDC_URL = 1011;

}  // namespace zv::res
