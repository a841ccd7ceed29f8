#pragma once
// Every control carries its name as objectName: key bindings, help topics,
// the accessibility checks and the tests find controls by it. Windows build
// their controls through Named so that no control is left without one.

#include <QString>

#include <utility>

namespace platform {

// A new T made from args (its text, its parent...), named name.
template <typename T, typename... Args>
T *Named(const QString &name, Args &&...args)
{
    T *control = new T(std::forward<Args>(args)...);
    control->setObjectName(name);
    return control;
}

} // namespace platform
