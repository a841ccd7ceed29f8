/*
 * Lists the keys of an option set with the control or variable behind them, their load rule and
 * their writers. Four constexpr builders fill in the fields that rows of one shape share; other
 * rows are written out in full. OptionKeys hands out the whole table in row order, FindOptionKey
 * one row by name, both pointing into the same constant array.
 */
#include "kestrow/app/KeyTable.h"

#include <cstring>

namespace kestrow {

namespace {
// The letters are single bits joined with |, so S | W | L is 1 + 2 + 16 = 19. D, N and L qualify a
// row and name no writer by themselves.
constexpr unsigned S = WrittenBySave, W = WrittenByWizard, D = DefaultSetOnly, N = NamedSetsOnly,
                   L = WrittenLowerCase, F = WrittenBySelector;
using K = KeyKind;
using R = LoadRule;
using Win = KeyWindow;
using P = ProgramState;

// Row builders for the common shapes of a key.
constexpr OptionKey Box(const char *key, Win window, const char *control, unsigned writers)
{
    // No variable is bound, so the control itself holds the value, and without a built-in default
    // a missing key leaves the box as it was.
    return {key, K::Check, R::CheckRule, window, control, nullptr, nullptr, nullptr, writers};
}
constexpr OptionKey Setting(const char *key, int P::*variable, const char *optionsControl, const char *builtIn,
                            unsigned writers, R rule = R::CheckRule, K kind = K::Check)
{
    // The variable holds the value and the Options control only shows it. Rule and kind are chosen
    // separately: the password lengths pass both Length0To50 and Number, while DisableTempDrive
    // changes only the rule and stays a Check.
    return {key, kind, rule, Win::Options, optionsControl, variable, nullptr, builtIn, writers};
}
constexpr OptionKey Position(const char *key, Win window, const char *edge, unsigned writers)
{
    // `edge` goes into the control field, where a position row keeps "Top" or "Left" instead of an
    // objectName. The window picks the rule: ZipTop gets Position, SelectorTop gets BySelector and
    // is left to the File Selector.
    return {key, K::Twips, window == Win::Selector ? R::BySelector : R::Position, window, edge,
            nullptr, nullptr, nullptr, writers};
}
constexpr OptionKey Span(const char *key, int P::*variable)
{
    // The "0" put in place at the start of a load is what remains when SpanDiscs is not 1 and the
    // key is not read.
    return {key, K::Number, R::WhenSpanning, Win::None, "", variable, nullptr, "0", S};
}

// The full rows are positional: key, kind, rule, window, control, number, text, default, writers.
// A field added to OptionKey anywhere but at the end shifts them and the builders. ShowHintWindows
// has no default because ZeroClears already sets 1 at every load.
constexpr OptionKey Keys[] = {
    {"KestrowVer", K::Version, R::Version, Win::None, "", nullptr, nullptr, nullptr, S | W},
    Setting("ShowHintWindows", &P::ShowHintWindows, "chkShowHints", nullptr, S | D, R::ZeroClears),
    Position("ZipTop", Win::Main, "Top", S | D),
    Position("ZipLeft", Win::Main, "Left", S | D),
    Position("AdvancedTop", Win::Advanced, "Top", S | D),
    Position("AdvancedLeft", Win::Advanced, "Left", S | D),
    Position("SelectorTop", Win::Selector, "Top", F | D),
    Position("SelectorLeft", Win::Selector, "Left", F | D),
    {"SourceSpec", K::Text, R::FolderStep, Win::Main, "SourceSpec", nullptr, nullptr, nullptr, S | N | W},
    {"TargetFile", K::Text, R::FolderStep, Win::Main, "ZipFile", nullptr, nullptr, nullptr, S | N | W},
    {"SourcePath", K::Text, R::FolderStep, Win::Main, "SourceDir", nullptr, nullptr, nullptr, S | W},
    {"TargetPath", K::Text, R::FolderStep, Win::Main, "ZipDir", nullptr, nullptr, nullptr, S | W},
    Box("DirPathFull", Win::Main, "FullPath", S | W),
    Box("DirPathBelow", Win::Main, "SubStruct", S | W),
    Box("SubDirFiles", Win::Main, "SubFiles", S | W),
    Box("UpdateZip", Win::Main, "UpdateZip", S | W),
    Box("SendAsMail", Win::Main, "MailZip", S),
    Box("SpanDiscs", Win::Main, "SpanDiscs", S | W),
    Span("SpanWipe", &P::SpanWipe),
    Span("SpanFormat", &P::SpanFormat),
    Span("SpanFormatLow", &P::SpanFormatLow),
    Box("RestoreDirs", Win::Main, "RestoreDir", S | W),
    Box("ExtractNewer", Win::Main, "ExtractNewer", S | W),
    Box("CreateTempFolder", Win::Main, "CreateTF", S),
    Box("StartVirusScan", Win::Main, "VirusScan", S),
    // A missing scanner also unchecks VirusScan (a step of the load).
    {"VirusScanPath", K::Text, R::NonEmpty, Win::None, "", nullptr, &P::VirusScanPath, "", S},
    {"VirusScanSwitches", K::Text, R::NonEmpty, Win::None, "", nullptr, &P::VirusScanSwitches, "", S},
    Box("MaxCompress", Win::Advanced, "MaxComp", S | W),
    Box("MoveFiles", Win::Advanced, "MoveFiles", S | W),
    Box("IndividualZip", Win::Advanced, "IndivZip", S),
    Box("MangleLongNames", Win::Advanced, "Mangle", S),
    Box("StoreLinks", Win::Advanced, "StoreLinks", S),
    Box("AutoOverwrite", Win::Advanced, "AutoOverwrite", S | W),
    // The list file's folder is a path that reaches a file: its case stays.
    // Missing, it is the program folder (a step of the load).
    {"ListFilePath", K::Text, R::NonEmpty, Win::Advanced, "ListPath", nullptr, nullptr, nullptr, S | W},
    {"ListFileName", K::Text, R::NonEmpty, Win::Advanced, "ListFile", nullptr, nullptr, nullptr, S | W | L},
    Box("FreshenOnly", Win::Advanced, "Freshen", S | W),
    Box("Sys/Hidden", Win::Advanced, "SysFiles", S | W),
    Box("DragDropActive", Win::Advanced, "DragAccept", S | W),
    Box("AutoRefresh", Win::Advanced, "AutoRefresh", S | W),
    Box("AdvancedStart", Win::Advanced, "StartAdvanced", S | W),
    Setting("UseCursorKeys", &P::UseCursorKeys, "SetCKeys", "0", S | W),
    Setting("PasswordConfirm", &P::PasswordConfirm, "PwConf", "1", S | W),
    Setting("PasswordUppercase", &P::PasswordUppercase, "PwUpp", "0", S | W),
    Setting("PasswordMaxLength", &P::PasswordMaxLength, "vsbMax", "10", S | W, R::Length0To50, K::Number),
    Setting("PasswordMinLength", &P::PasswordMinLength, "vsbMin", "1", S | W, R::Length0To50, K::Number),
    Setting("PasswordForceNew", &P::PasswordForceNew, "PwForce", "0", S | W),
    Setting("PasswordAes", &P::PasswordAes, "PwAes", "0", S | W),
    // Not 1: the temporary folder is looked up again (a step of the load).
    Setting("DisableTempDrive", &P::DisableTempDrive, "TmpDriv", "0", S | W, R::OnlyOne),
    Setting("VerifyUpdates", &P::VerifyUpdates, "chkVerify", "1", S | W),
    Setting("VerifyNewZips", &P::VerifyNewZips, "chkVerifyNew", "0", S | W),
    Setting("CheckBeforeWriting", &P::CheckBeforeWriting, "chkPreflight", "1", S | W),
    Setting("CountSearchedFiles", &P::CountSearchedFiles, "chkFoundCount", "1", S | W),
    Setting("CountSelectedFiles", &P::CountSelectedFiles, "chkCount", "1", S | W),
    Setting("SaveSelectedFiles", &P::SaveSelectedFiles, "SaveSel", "0", S | W),
    Setting("SaveSettings", &P::SaveSettings, "SaveOpts", "1", S | W),
};
} // namespace

std::span<const OptionKey> OptionKeys() { return Keys; }

const OptionKey *FindOptionKey(const char *key)
{
    // The comparison is exact, case included: "ZipTop" finds its row, "ziptop" gives nullptr.
    // `key` must not be null, as strcmp reads it at once.
    for (const OptionKey &row : Keys)
        if (std::strcmp(row.key, key) == 0)
            return &row;
    return nullptr;
}

} // namespace kestrow
