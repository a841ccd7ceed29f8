#include "zipengine/SelectionString.h"

#include "platform/NamePattern.h"

#include <QFile>
#include <QFileInfo>

namespace zipengine {

QStringList SplitSelection(const QString &items)
{
    const QString trimmed = items.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (!trimmed.startsWith(u'"') && QFileInfo::exists(trimmed))
        return {trimmed};
    QStringList names;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : trimmed) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            if (any || !current.isEmpty())
                names << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        names << current;
    names.removeAll(QString());
    return names;
}

bool HasWildcards(const QString &pattern)
{
    return pattern.contains(u'*') || pattern.contains(u'?');
}

bool WildcardMatch(const QString &pattern, const QString &name)
{
    const QByteArray p = pattern.toUtf8(), n = QFile::encodeName(name);
    return platform::MatchesNamePattern({p.constData(), size_t(p.size())}, {n.constData(), size_t(n.size())});
}

} // namespace zipengine
