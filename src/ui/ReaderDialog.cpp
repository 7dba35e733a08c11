/*
 * Builds and runs the reader setup dialog. A reader is a name plus either a serial port and line
 * settings, or a TCP host and port, read from and written to a ReaderStore under a key. The first
 * show fills the inputs with defaults; when the key names a stored entry, it then loads that entry
 * and switches to edit mode. The two radio buttons shade and disable the other mode's inputs. OK
 * checks the chosen mode's parameter, takes a new key in add mode, passes the name through
 * ReaderStore::nameForSave and writes the entry before accepting. Refused input keeps the dialog
 * open.
 */
#include "ui/ReaderDialog.h"

#include "ui/LabelledInput.h"
#include "ui/MessageBoxes.h"
#include "ui/NoCommaValidator.h"
#include "ui/ScreenFit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace plova {

namespace {

// Background for the shaded inputs of the mode not in use.
const QColor kSkyBlue(166, 202, 240);
// A host name (up to 253 characters) or an IPv4 or IPv6 address.
constexpr int kHostMaxLength = 253;
constexpr int kTcpPortMaxLength = 5;
constexpr int kTcpPortLowest = 1;
constexpr int kTcpPortHighest = 65535;
// Number of /dev/ttyS names offered when the system lists no serial port: ttyS0 to ttyS49.
constexpr int kFallbackPorts = 50;

const char *const kBadTcpPort = "Port must be a number from 1 to 65535 !!";

// A loaded value is shown whole: the box's limit only bounds what is typed,
// and a value cut here would be saved cut by OK.
void setTextUncut(QLineEdit *edit, const QString &text)
{
    // Example: a 300-character stored host loaded into edtIP (limit 253) raises the limit to 300
    // first, since QLineEdit::setText truncates to maxLength.
    if (text.size() > edit->maxLength())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
}

bool isTcpPort(const QString &text)
{
    bool ok = false;
    // The text is trimmed before toInt, so " 8080 " is accepted. toInt fails on non-numeric text,
    // and 0 or 70000 fail the range check.
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= kTcpPortLowest && port <= kTcpPortHighest;
}

QLabel *labelFor(const QString &text, QWidget *input, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    nameByLabel(label, input);
    return label;
}

void setBase(QWidget *input, const QColor &colour)
{
    // Only the Base role changes; text and other roles keep the widget's own palette.
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, colour);
    input->setPalette(palette);
}

} // namespace

QStringList serialPortChoices()
{
    QStringList locations;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        locations << info.systemLocation();
    return portChoicesFrom(locations);
}

QStringList portChoicesFrom(const QStringList &systemLocations)
{
    QStringList ports;
    for (const QString &location : systemLocations) {
        // Whitespace-only locations are dropped and the rest are stored trimmed.
        if (!location.trimmed().isEmpty())
            ports << location.trimmed();
    }
    // The fallback is used only when no usable location remains, so a single listed port replaces
    // all 50 defaults.
    if (ports.isEmpty()) {
        for (int n = 0; n < kFallbackPorts; ++n)
            ports << QStringLiteral("/dev/ttyS%1").arg(n);
    }
    return ports;
}

ReaderDialog::ReaderDialog(const ReaderStore &store, const QString &key, int nextNumber, QWidget *parent)
    : QDialog(parent),
      m_store(store),
      m_key(key),
      m_nextNumber(nextNumber)
{
    setObjectName(QStringLiteral("frmReader"));
    // formShow sets this title again and may switch it to EDIT MODE once the key has been read.
    setWindowTitle(QStringLiteral("Reader Setup [ADD MODE]"));

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(ReaderStore::kNameMaxLength);
    // The validator is parented to the edit, which owns and deletes it.
    edtName->setValidator(new NoCommaValidator(edtName));

    grpMode = new QGroupBox(QStringLiteral("Communications Mode"), this);
    grpMode->setObjectName(QStringLiteral("grpMode"));
    rbtnCom = new QRadioButton(QStringLiteral("Com Mode"), grpMode);
    rbtnCom->setObjectName(QStringLiteral("rbtnCom"));
    cbxCommNo = new QComboBox(grpMode);
    cbxCommNo->setObjectName(QStringLiteral("cbxCommNo"));
    // The combo is editable so an unlisted port can be typed. NoInsert keeps typed text out of the
    // item list, while currentText still carries it to btnOkClick.
    cbxCommNo->setEditable(true);
    cbxCommNo->setInsertPolicy(QComboBox::NoInsert);
    // The validator sits on the combo's inner line edit, but its tooltip is anchored to the combo.
    cbxCommNo->lineEdit()->setValidator(new NoCommaValidator(cbxCommNo));
    cbxBaudRate = new QComboBox(grpMode);
    cbxBaudRate->setObjectName(QStringLiteral("cbxBaudRate"));
    cbxBaudRate->setEditable(true);
    cbxBaudRate->setInsertPolicy(QComboBox::NoInsert);
    // There is no NoCommaValidator here, because the line settings are themselves comma-separated,
    // as in 115200,n,8,1. Free text is checked only on OK.
    cbxBaudRate->addItems(ReaderStore::lineSettingsChoices());
    rbtnNet = new QRadioButton(QStringLiteral("Net Mode"), grpMode);
    rbtnNet->setObjectName(QStringLiteral("rbtnNet"));
    edtIP = new QLineEdit(grpMode);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtIP->setMaxLength(kHostMaxLength);
    edtIP->setValidator(new NoCommaValidator(edtIP));
    edtPort = new QLineEdit(grpMode);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setMaxLength(kTcpPortMaxLength);
    // This only refuses commas. Digits and range are checked on OK through isTcpPort.
    edtPort->setValidator(new NoCommaValidator(edtPort));

    auto *modeLayout = new QGridLayout(grpMode);
    // Column 0 is an indent, so labels and inputs sit under their radio button, which spans all
    // three columns.
    modeLayout->setColumnMinimumWidth(0, 16);
    modeLayout->addWidget(rbtnCom, 0, 0, 1, 3);
    modeLayout->addWidget(labelFor(QStringLiteral("Serial Port :"), cbxCommNo, grpMode), 1, 1);
    modeLayout->addWidget(cbxCommNo, 1, 2);
    modeLayout->addWidget(labelFor(QStringLiteral("BaudRate:"), cbxBaudRate, grpMode), 2, 1);
    modeLayout->addWidget(cbxBaudRate, 2, 2);
    modeLayout->addWidget(rbtnNet, 3, 0, 1, 3);
    modeLayout->addWidget(labelFor(QStringLiteral("IP :"), edtIP, grpMode), 4, 1);
    modeLayout->addWidget(edtIP, 4, 2);
    modeLayout->addWidget(labelFor(QStringLiteral("Port :"), edtPort, grpMode), 5, 1);
    modeLayout->addWidget(edtPort, 5, 2);
    modeLayout->setColumnStretch(2, 1);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(labelFor(QStringLiteral("Name:"), edtName, this));
    nameRow->addWidget(edtName, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(grpMode);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(340);

    connect(rbtnCom, &QRadioButton::clicked, this, &ReaderDialog::rbtnComClick);
    connect(rbtnNet, &QRadioButton::clicked, this, &ReaderDialog::rbtnNetClick);
    connect(btnOk, &QPushButton::clicked, this, &ReaderDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &ReaderDialog::btnCancelClick);
}

void ReaderDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filling runs only on the first show, so hiding and re-showing keeps what was typed.
    if (!m_shown) {
        m_shown = true;
        formShow();
        keepOnScreen(this);
    }
}

bool ReaderDialog::event(QEvent *event)
{
    // Focus returns to the name on every activation, including when a message box from OK closes.
    if (event->type() == QEvent::WindowActivate)
        formActivate();
    return QDialog::event(event);
}

void ReaderDialog::formShow()
{
    // Ports are listed afresh each time formShow runs. Index 0 is always valid because
    // portChoicesFrom never returns an empty list.
    cbxCommNo->clear();
    cbxCommNo->addItems(serialPortChoices());
    cbxCommNo->setCurrentIndex(0);

    m_mode = AddMode;
    setWindowTitle(QStringLiteral("Reader Setup [ADD MODE]"));
    edtName->clear();
    rbtnCom->setChecked(true);
    cbxBaudRate->setCurrentIndex(ReaderStore::kDefaultLineSettings);
    edtIP->setText(ReaderStore::defaultHost());
    edtPort->setText(ReaderStore::defaultTcpPort());
    colourInputs(true);

    // An empty key skips the store read. A key with no stored entry leaves add mode and the
    // defaults above in place.
    const std::optional<ReaderEntry> stored = m_key.isEmpty() ? std::nullopt : m_store.read(m_key);
    if (!stored)
        return;
    const ReaderEntry &entry = *stored;
    if (entry.linkMode == TcpMode) {
        rbtnNet->setChecked(true);
        setTextUncut(edtIP, entry.address);
        setTextUncut(edtPort, entry.parameter);
    } else {
        rbtnCom->setChecked(true);
        // On an editable combo, setCurrentText puts the text in the edit even when no item matches
        // it.
        cbxCommNo->setCurrentText(entry.address);
        cbxBaudRate->setCurrentText(entry.parameter);
    }
    // The colours follow the stored mode, replacing the serial shading set above.
    colourInputs(entry.linkMode != TcpMode);
    setTextUncut(edtName, entry.name);
    m_mode = EditMode;
    setWindowTitle(QStringLiteral("Reader Setup [EDIT MODE]"));
}

void ReaderDialog::formActivate() { edtName->setFocus(); }

void ReaderDialog::rbtnComClick() { colourInputs(true); }
void ReaderDialog::rbtnNetClick() { colourInputs(false); }

void ReaderDialog::colourInputs(bool serial)
{
    // The fields of the mode not in use are shaded and take no input, so
    // none looks like the one that counts.
    const QColor normal = QApplication::palette().color(QPalette::Base);
    for (QWidget *input : {static_cast<QWidget *>(cbxCommNo), static_cast<QWidget *>(cbxBaudRate)}) {
        setBase(input, serial ? normal : kSkyBlue);
        input->setEnabled(serial);
    }
    for (QWidget *input : {edtIP, edtPort}) {
        setBase(input, serial ? kSkyBlue : normal);
        input->setEnabled(!serial);
    }
}

void ReaderDialog::btnOkClick()
{
    ReaderEntry entry;
    if (rbtnNet->isChecked()) {
        entry.linkMode = TcpMode;
        entry.address = edtIP->text();
        entry.parameter = edtPort->text();
    } else {
        entry.linkMode = SerialMode;
        entry.address = cbxCommNo->currentText();
        entry.parameter = cbxBaudRate->currentText();
    }
    // The line settings are typed freely; anything but four fields would not
    // read back as a reader, so it is refused before a key is taken.
    if (entry.linkMode == SerialMode && entry.parameter.split(QLatin1Char(',')).size() != 4) {
        // Example: "9600,n,8" splits into 3 parts and is refused, while "115200,n,8,1" splits into
        // 4 and passes; the parts themselves are not checked.
        showMessage(this, QStringLiteral("BaudRate must read baud,parity,data bits,stop bits (115200,n,8,1) !!"));
        return;
    }
    if (entry.linkMode == TcpMode && !isTcpPort(entry.parameter)) {
        showMessage(this, QString::fromLatin1(kBadTcpPort));
        return;
    }

    // The key is taken only after both checks pass, so a refused OK leaves m_key as it was.
    if (m_mode == AddMode)
        m_key = ReaderStore::keyFor(m_nextNumber);
    // The name is normalised with the new entry's number in add mode and with 1 in edit mode. It
    // is written back into the box so the stored name is what the user sees.
    entry.name = ReaderStore::nameForSave(edtName->text(), m_mode == AddMode ? m_nextNumber : 1);
    edtName->setText(entry.name);
    // If m_key is still empty, nothing is written and the dialog stays open.
    if (m_key.isEmpty())
        return;
    m_store.write(m_key, entry);
    // accept() makes exec return Accepted; callers can then read mode() and key().
    accept();
}

void ReaderDialog::btnCancelClick() { reject(); }

} // namespace plova
