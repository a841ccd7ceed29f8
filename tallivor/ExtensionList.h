#pragma once
// A list of extension entries shown in six columns side by side; the sorted
// kind keeps its entries in alphabetical order ignoring case.
#include <QListWidget>

namespace tallivor {

class ExtensionList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int Columns = 6;
    ExtensionList(bool sorted, QWidget *parent = nullptr);

    // Adds an entry for an extension; the extension itself rides along so
    // the entry finds its row again exactly.
    void addExtension(const QString &extension);
    static QString ExtensionOfItem(const QListWidgetItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();
};

} // namespace tallivor
