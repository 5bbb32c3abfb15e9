#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kepaprs {

class AppCore;

// Options → My Station: where the user's station is (typed, or taken from the GPS when it has a
// fix, or from the last double-click on the map), its symbol (one of the program's drawings), its
// comment and how often it goes on the air.
class MyStation : public QDialog {
    Q_OBJECT
public:
    explicit MyStation(AppCore &core, QWidget *parent = nullptr);

    QLineEdit *latitude() const { return m_latitude; }
    QLineEdit *longitude() const { return m_longitude; }
    QComboBox *symbol() const { return m_symbol; }
    QLineEdit *comment() const { return m_comment; }
    QSpinBox *minutes() const { return m_minutes; }

    void accept() override;

private:
    void fill();
    void takePlace(double latitude, double longitude);

    AppCore &m_core;
    QLineEdit *m_latitude;
    QLineEdit *m_longitude;
    QPushButton *m_fromGps;
    QPushButton *m_fromMap;
    QComboBox *m_symbol;
    QLineEdit *m_comment;
    QSpinBox *m_minutes;
    QLabel *m_problem;
};

} // namespace kepaprs
