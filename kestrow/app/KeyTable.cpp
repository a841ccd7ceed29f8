#include "kestrow/app/KeyTable.h"

#include <cstring>

namespace kestrow {

namespace {
constexpr unsigned S = WrittenBySave, W = WrittenByWizard, D = DefaultSetOnly, N = NamedSetsOnly,
                   L = WrittenLowerCase, F = WrittenBySelector;
using K = KeyKind;
using Win = KeyWindow;

constexpr OptionKey Keys[] = {
    {"KestrowVer", K::Version, Win::None, "", S | W},
    {"ShowHintWindows", K::Variable, Win::Options, "ShowHintWindows", S | D},
    {"ZipTop", K::Twips, Win::Main, "Top", S | D},
    {"ZipLeft", K::Twips, Win::Main, "Left", S | D},
    {"AdvancedTop", K::Twips, Win::Advanced, "Top", S | D},
    {"AdvancedLeft", K::Twips, Win::Advanced, "Left", S | D},
    {"SelectorTop", K::Twips, Win::Selector, "Top", F | D},
    {"SelectorLeft", K::Twips, Win::Selector, "Left", F | D},
    {"SourceSpec", K::Text, Win::Main, "SourceSpec", S | N | W},
    {"TargetFile", K::Text, Win::Main, "ZipFile", S | N | W},
    {"SourcePath", K::Text, Win::Main, "SourceDir", S | W},
    {"TargetPath", K::Text, Win::Main, "ZipDir", S | W},
    {"DirPathFull", K::Check, Win::Main, "FullPath", S | W},
    {"DirPathBelow", K::Check, Win::Main, "SubStruct", S | W},
    {"SubDirFiles", K::Check, Win::Main, "SubFiles", S | W},
    {"UpdateZip", K::Check, Win::Main, "UpdateZip", S | W},
    {"SendAsMail", K::Check, Win::Main, "MailZip", S},
    {"SpanDiscs", K::Check, Win::Main, "SpanDiscs", S | W},
    {"SpanWipe", K::Number, Win::None, "SpanWipe", S},
    {"SpanFormat", K::Number, Win::None, "SpanFormat", S},
    {"SpanFormatLow", K::Number, Win::None, "SpanFormatLow", S},
    {"RestoreDirs", K::Check, Win::Main, "RestoreDir", S | W},
    {"ExtractNewer", K::Check, Win::Main, "ExtractNewer", S | W},
    {"CreateTempFolder", K::Check, Win::Main, "CreateTF", S},
    {"StartVirusScan", K::Check, Win::Main, "VirusScan", S},
    {"VirusScanPath", K::Text, Win::None, "VirusScanPath", S},
    {"VirusScanSwitches", K::Text, Win::None, "VirusScanSwitches", S},
    {"MaxCompress", K::Check, Win::Advanced, "MaxComp", S | W},
    {"MoveFiles", K::Check, Win::Advanced, "MoveFiles", S | W},
    {"IndividualZip", K::Check, Win::Advanced, "IndivZip", S},
    {"MangleLongNames", K::Check, Win::Advanced, "Mangle", S},
    {"AutoOverwrite", K::Check, Win::Advanced, "AutoOverwrite", S | W},
    {"ListFilePath", K::Text, Win::Advanced, "ListPath", S | W | L},
    {"ListFileName", K::Text, Win::Advanced, "ListFile", S | W | L},
    {"FreshenOnly", K::Check, Win::Advanced, "Freshen", S | W},
    {"Sys/Hidden", K::Check, Win::Advanced, "SysFiles", S | W},
    {"AdvancedStart", K::Check, Win::Advanced, "StartAdvanced", S | W},
    {"AutoRefresh", K::Check, Win::Advanced, "AutoRefresh", S | W},
    {"DragDropActive", K::Check, Win::Advanced, "DragAccept", S | W},
    {"UseCursorKeys", K::Variable, Win::Options, "UseCursorKeys", S | W},
    {"PasswordConfirm", K::Variable, Win::Options, "PasswordConfirm", S | W},
    {"PasswordUppercase", K::Variable, Win::Options, "PasswordUppercase", S | W},
    {"PasswordMaxLength", K::Number, Win::Options, "PasswordMaxLength", S | W},
    {"PasswordMinLength", K::Number, Win::Options, "PasswordMinLength", S | W},
    {"PasswordForceNew", K::Variable, Win::Options, "PasswordForceNew", S | W},
    {"DisableTempDrive", K::Variable, Win::Options, "DisableTempDrive", S | W},
    {"CountSearchedFiles", K::Variable, Win::Options, "CountSearchedFiles", S | W},
    {"CountSelectedFiles", K::Variable, Win::Options, "CountSelectedFiles", S | W},
    {"SaveSelectedFiles", K::Variable, Win::Options, "SaveSelectedFiles", S | W},
    {"SaveSettings", K::Variable, Win::Options, "SaveSettings", S | W},
};
} // namespace

std::span<const OptionKey> OptionKeys() { return Keys; }

const OptionKey *FindOptionKey(const char *key)
{
    for (const OptionKey &row : Keys)
        if (std::strcmp(row.key, key) == 0)
            return &row;
    return nullptr;
}

} // namespace kestrow
