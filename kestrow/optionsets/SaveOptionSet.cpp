#include "kestrow/optionsets/SaveOptionSet.h"

#include "kestrow/app/KeyTable.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/optionsets/KeyBinding.h"

#include <QCoreApplication>

namespace kestrow {

namespace {

// Whether the save step writes this key into the current set now.
bool SavedNow(const OptionKey &row, bool defaultSet)
{
    if (!(row.writers & WrittenBySave))
        return false;
    if ((row.writers & DefaultSetOnly) && !defaultSet)
        return false;
    if ((row.writers & NamedSetsOnly) && defaultSet)
        return false;
    // A position is kept only from a window in its normal state.
    if (row.kind == KeyKind::Twips)
        return InNormalState(WindowOf(row.window));
    return true;
}

} // namespace

bool SaveOptionSet()
{
    ProgramState &state = App();
    const bool defaultSet = DefaultSetIsCurrent(state);
    for (const OptionKey &row : OptionKeys()) {
        if (!SavedNow(row, defaultSet))
            continue;
        const QString value = BoundValue(row);
        state.Options.PutOption(QString::fromLatin1(row.key),
                                (row.writers & WrittenLowerCase) ? value.toLower() : value);
    }
    QCoreApplication::processEvents();
    state.Options.WriteSetFile(state.SetFilePath);
    return true;
}

} // namespace kestrow
