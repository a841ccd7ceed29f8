# kestrow_precompile_qt(TARGET [WIDGETS])
# Precompiles the Qt headers that most of a library's files include, so that
# each file does not parse them again: most of the programs' build time is
# spent in Qt's headers. Core libraries get QtCore's, window libraries
# QtWidgets' as well. Only the programs' libraries use it; the tests parse
# their headers as they are, which also keeps every header's own includes
# honest (a test that includes a header alone still compiles only if the
# header includes what it needs). Qt's headers define the macros slots,
# signals and emit for every file of such a library: no name may be one of them.
function(kestrow_precompile_qt target)
    cmake_parse_arguments(P "WIDGETS" "" "" ${ARGN})
    set(headers <QByteArray> <QString> <QStringList> <QList> <QDir> <QFile> <QFileInfo> <QObject> <QTimer>)
    if(P_WIDGETS)
        list(APPEND headers <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QCheckBox>
             <QComboBox> <QLineEdit> <QListWidget> <QBoxLayout> <QGridLayout> <QKeyEvent> <QPointer>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
