#include "zipengine/SelectionString.h"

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

namespace {

bool MatchFrom(const QString &p, qsizetype pi, const QString &n, qsizetype ni)
{
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (c == u'*') {
            while (pi < p.size() && p[pi] == u'*')
                ++pi;
            if (pi == p.size())
                return true;
            for (qsizetype k = ni; k <= n.size(); ++k)
                if (MatchFrom(p, pi, n, k))
                    return true;
            return false;
        }
        if (ni >= n.size())
            return false;
        if (c != u'?' && c.toCaseFolded() != n[ni].toCaseFolded())
            return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

} // namespace

bool WildcardMatch(const QString &pattern, const QString &name)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    if (MatchFrom(pattern, 0, name, 0))
        return true;
    // "name.*" also stands for "name" without an extension, as on DOS.
    if (pattern.endsWith(QLatin1String(".*")) && !name.section(u'/', -1).contains(u'.'))
        return MatchFrom(pattern.left(pattern.size() - 2), 0, name, 0);
    return false;
}

ChosenEntries::ChosenEntries(const QList<QByteArray> &names) : given_(!names.isEmpty())
{
    // An empty name is a name too: it takes the entries stored without one.
    for (const QByteArray &name : names) {
        names_.insert(name);
        anyFolder_ = anyFolder_ || name.endsWith('/');
    }
}

bool ChosenEntries::Takes(const QByteArray &name) const
{
    if (names_.contains(name))
        return true;
    if (!anyFolder_)
        return false;
    // Inside a chosen folder: one of the name's folders, up to and with its "/".
    for (qsizetype slash = name.indexOf('/'); slash >= 0 && slash + 1 < name.size(); slash = name.indexOf('/', slash + 1))
        if (names_.contains(name.left(slash + 1)))
            return true;
    return false;
}

} // namespace zipengine
