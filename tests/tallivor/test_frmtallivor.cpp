#include <QTest>
class TestFrmTallivor : public QObject { Q_OBJECT };
QTEST_MAIN(TestFrmTallivor)
#include "test_frmtallivor.moc"
