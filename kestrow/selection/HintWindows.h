#pragma once
// The three hint windows ("Kestrow Hints ..."): the key hint, the drag hint
// (which closes itself 15 seconds after it opens) and the list hint, and the
// counted steps that open the key and list hints.
#include <QTimer>
#include <QWidget>

class QLabel;

namespace kestrow {

class HintWindow : public QWidget {
    Q_OBJECT
public:
    HintWindow(const QString &name, const QStringList &texts, double widthTwips, double heightTwips);
    QList<QLabel *> Texts;
};

class frmKeyHint : public HintWindow {
    Q_OBJECT
public:
    frmKeyHint();
};

class frmDragHint : public HintWindow {
    Q_OBJECT
public:
    frmDragHint();
    QTimer *DTimer;
};

class frmListHint : public HintWindow {
    Q_OBJECT
public:
    frmListHint();
};

// Shown (loaded when needed) and unloaded; each is null while unloaded.
void ShowKeyHint();
void ShowDragHint();
void ShowListHint();
void UnloadKeyHint();
void UnloadDragHint();
void UnloadListHint();
frmKeyHint *KeyHint();
frmDragHint *DragHint();
frmListHint *ListHint();

// Counts an arrow-key press: the key hint opens on the third.
void KeyHintStep();
// Counts down towards the list hint, which opens on the step from 1 to 0
// when hints are shown.
void ListHintStep();

} // namespace kestrow
