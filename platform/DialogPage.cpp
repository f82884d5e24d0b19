#include "DialogPage.h"

#include "Images.h"
#include "MultiLineEdit.h"
#include "Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <stdexcept>

namespace {

using res::ControlKind;

bool Has(const res::ControlTemplate& c, unsigned style) {
    return (c.style & style) != 0;
}

// Shift+F10 (plain or with Alt, as a system key) and the context-menu key.
bool IsContextMenuKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier)) ||
           key->key() == Qt::Key_Menu;
}

// The template's 8-point face; fontconfig substitutes a metric-compatible one.
QFont TemplateFont(const res::DialogTemplate& t) {
    QFont font(t.fontFace ? QString::fromLatin1(t.fontFace) : QString("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setFamilies({font.family(), "Liberation Sans", "DejaVu Sans"});
    font.setPointSize(t.fontPoints > 0 ? t.fontPoints : 8);
    return font;
}

CString CrLfToLf(const CString& text) {
    CString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

CString LfToCrLf(const CString& text) {
    CString out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

const res::DialogTemplate& CDialogPage::LoadTemplate(int id) {
    const res::DialogTemplate* found = res::FindDialogTemplate(id);
    if (!found)
        throw std::runtime_error("missing dialog template " + std::to_string(id));
    return *found;
}

CDialogPage::CDialogPage(const res::DialogTemplate& tmpl, QWidget* parent)
    : QWidget(parent), m_template(tmpl) {
    setFont(TemplateFont(tmpl));
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseUnits = QSize((width / 26 + 1) / 2, fm.height());
    const QRect frame = MapDialogRect(0, 0, tmpl.cx, tmpl.cy);
    m_size = frame.size();
    setFixedSize(m_size);
    Build();
}

QRect CDialogPage::MapDialogRect(int x, int y, int cx, int cy) const {
    const int bx = m_baseUnits.width(), by = m_baseUnits.height();
    return QRect(x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8);
}

QWidget* CDialogPage::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CDialogPage::Build() {
    QWidget* previous = nullptr;
    std::vector<QWidget*> groupBoxes;
    QLabel* mnemonicLabel = nullptr;
    for (const auto& c : m_template.controls) {
        QWidget* widget = Create(c);
        if (mnemonicLabel)
            mnemonicLabel->setBuddy(widget);
        mnemonicLabel = nullptr;
        if (c.kind == ControlKind::Label &&
            !QKeySequence::mnemonic(QString::fromLatin1(c.caption)).isEmpty())
            mnemonicLabel = qobject_cast<QLabel*>(widget);
        QRect rect = MapDialogRect(c.x, c.y, c.cx, c.cy);
        // A combo box's height includes its dropped list.
        if (c.kind == ControlKind::ComboBox)
            rect.setHeight(widget->sizeHint().height());
        // An icon control takes its icon's size; the template's is a hint.
        if (c.kind == ControlKind::Icon)
            rect.setSize(rect.size().expandedTo(widget->sizeHint()));
        // This font may be wider than the template's: a caption that no longer
        // fits grows away from its alignment edge instead of being cut.
        if (c.kind == ControlKind::Label || c.kind == ControlKind::CheckBox ||
            c.kind == ControlKind::RadioButton) {
            const int needed = widget->sizeHint().width();
            if (needed > rect.width()) {
                if (Has(c, res::AlignRight))
                    rect.setLeft(rect.right() - needed);
                else
                    rect.setWidth(needed);
            }
        }
        widget->setGeometry(rect);
        widget->setProperty("controlId", c.id);
        widget->setProperty("helpId", c.helpId);
        if (c.id != -1)
            m_controls[c.id] = widget;
        m_templates[widget] = &c;
        if (c.kind == ControlKind::GroupBox)
            groupBoxes.push_back(widget);
        if (Has(c, res::TabStop)) {
            if (previous)
                setTabOrder(previous, widget);
            previous = widget;
        } else if (c.kind != ControlKind::RadioButton) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        Connect(c, widget);
    }
    for (QWidget* box : groupBoxes)
        box->lower();
}

QWidget* CDialogPage::Create(const res::ControlTemplate& c) {
    const QString caption = c.caption ? QString::fromLatin1(c.caption) : QString();
    switch (c.kind) {
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        return edit;
    }
    case ControlKind::MultiLineEdit:
        return new CMultiLineEdit(this);
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(!Has(c, res::DropDownList));
        combo->setModel(new CSortedListModel(Has(c, res::Sorted), combo));
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (combo->isEditable())
            combo->setCompleter(nullptr);
        combo->setMaxVisibleItems(qMax(
            3, MapDialogRect(0, 0, 0, c.cy).height() / qMax(1, combo->fontMetrics().height()) - 1));
        return combo;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, this);
        button->setAutoDefault(false);
        button->setDefault(Has(c, res::DefaultButton));
        return button;
    }
    case ControlKind::ListBox: {
        const auto kind = Has(c, res::ExtendedSel)   ? CListBoxWidget::Extended
                          : Has(c, res::MultipleSel) ? CListBoxWidget::Multiple
                                                     : CListBoxWidget::Single;
        return new CListBoxWidget(kind, Has(c, res::Sorted), this);
    }
    case ControlKind::GroupBox:
        return new QGroupBox(caption, this);
    case ControlKind::CheckBox:
        return new QCheckBox(caption, this);
    case ControlKind::RadioButton:
        return new QRadioButton(caption, this);
    case ControlKind::Icon: {
        auto* icon = new QLabel(this);
        res::InitImages();
        icon->setPixmap(QPixmap(res::kIconImage));
        return icon;
    }
    case ControlKind::Label:
    default: {
        auto* label = new QLabel(caption, this);
        label->setAlignment((Has(c, res::AlignRight) ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    }
}

void CDialogPage::Connect(const res::ControlTemplate& c, QWidget* widget) {
    const int id = c.id;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        connect(button, &QPushButton::clicked, this, [this, id] { Notify(id, BN_CLICKED); });
        // The mnemonic (Alt and the underlined letter) as a window shortcut of
        // the page, which also reaches the button from a focused text field.
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        if (!mnemonic.isEmpty()) {
            button->setShortcut(QKeySequence());
            auto* shortcut = new QShortcut(mnemonic, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, button, [button] {
                if (button->isEnabled() && button->isVisible()) {
                    button->setFocus(Qt::ShortcutFocusReason);
                    button->click();
                }
            });
        }
    } else if (auto* list = qobject_cast<CListBoxWidget*>(widget)) {
        connect(list, &CListBoxWidget::selChange, this, [this, id] { Notify(id, LBN_SELCHANGE); });
        connect(list, &CListBoxWidget::dblClk, this, [this, id] { Notify(id, LBN_DBLCLK); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                [this, id] { Notify(id, CBN_SELCHANGE); });
        combo->installEventFilter(this);
        if (QLineEdit* edit = combo->lineEdit()) {
            connect(edit, &QLineEdit::textEdited, this, [this, id] { Notify(id, CBN_EDITCHANGE); });
            edit->installEventFilter(this);
            m_templates[edit] = &c;
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        connect(edit, &QLineEdit::textChanged, this, [this, id] { Notify(id, EN_CHANGE); });
        edit->installEventFilter(this);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        connect(text, &QPlainTextEdit::textChanged, this, [this, id] { Notify(id, EN_CHANGE); });
        text->installEventFilter(this);
    }
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<CListBoxWidget*>(widget))
        widget->installEventFilter(this);
}

void CDialogPage::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_contextMenu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    if (event->reason() == QContextMenuEvent::Keyboard)
        m_contextMenu(std::nullopt);
    else
        m_contextMenu(event->globalPos());
}

void CDialogPage::ExchangeData(bool bSaveAndValidate,
                               const std::function<void(CDataExchange*)>& exchange) {
    struct Blocked {
        int& count;
        explicit Blocked(int& n) : count(++n) {}
        ~Blocked() { --count; }
        Blocked(const Blocked&) = delete;
        Blocked& operator=(const Blocked&) = delete;
    } blocked(m_nBlocked);
    CDataExchange dx(bSaveAndValidate);
    exchange(&dx);
}

void CDialogPage::Notify(int id, int code) {
    if (m_nBlocked == 0 && m_handler)
        m_handler(id, code);
}

bool CDialogPage::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto found = m_templates.find(widget);
    if (found == m_templates.end())
        return QWidget::eventFilter(watched, event);
    const res::ControlTemplate& c = *found->second;
    const bool isCombo = c.kind == ControlKind::ComboBox;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A pop-up or another window taking the focus is no move on the form.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        // An editable combo box's edit and the combo box are one control.
        if (isCombo && qobject_cast<QComboBox*>(widget) == nullptr)
            return false;
        const bool in = event->type() == QEvent::FocusIn;
        if (isCombo)
            Notify(c.id, in ? CBN_SETFOCUS : CBN_KILLFOCUS);
        else if (c.kind == ControlKind::Edit || c.kind == ControlKind::MultiLineEdit)
            Notify(c.id, in ? EN_SETFOCUS : EN_KILLFOCUS);
        return false;
    }
    if (m_contextMenu && IsContextMenuKey(event)) {
        m_contextMenu(std::nullopt);
        return true;
    }
    if (event->type() == QEvent::ContextMenu && m_contextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() == QContextMenuEvent::Keyboard)
            return true;
        // Text fields keep their own menu.
        if (c.kind == ControlKind::ListBox || c.kind == ControlKind::PushButton) {
            m_contextMenu(menu->globalPos());
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (c.kind == ControlKind::MultiLineEdit)
            return false;
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->click();
            return true;
        }
        for (const auto& t : m_template.controls) {
            if (t.kind == ControlKind::PushButton && Has(t, res::DefaultButton)) {
                auto* def = qobject_cast<QPushButton*>(Control(t.id));
                if (def && def->isEnabled())
                    def->click();
                return true;
            }
        }
    }
    return false;
}

void CExchange::Control(int id, CWnd& control) {
    if (!control.HasWindow())
        control.Attach(m_page.Control(id));
}

void CExchange::Text(int id, CString& value) {
    QWidget* widget = m_page.Control(id);
    const QString shownKey = QStringLiteral("exchangeShown");
    const QString bytesKey = QStringLiteral("exchangeBytes");
    QString current;
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        current = edit->text();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        current = text->toPlainText();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        current = label->text();
    else
        return;
    const bool multiLine = qobject_cast<QPlainTextEdit*>(widget) != nullptr;
    if (m_dx.m_bSaveAndValidate) {
        // Text shown and not edited reads back exactly as it was given.
        if (widget->property(shownKey.toLatin1()).toString() == current &&
            widget->property(bytesKey.toLatin1()).isValid())
            value = widget->property(bytesKey.toLatin1()).toByteArray().toStdString();
        else
            value = multiLine ? LfToCrLf(FromQString(current)) : FromQString(current);
        return;
    }
    const QString shown = ToQString(multiLine ? CrLfToLf(value) : value);
    QString now = current;
    if (shown != widget->property(shownKey.toLatin1()).toString() || shown != current) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(shown);
            now = edit->text();
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
            text->setPlainText(shown);
            now = text->toPlainText();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(shown);
            now = label->text();
        }
    }
    // Remember what the widget made of it, which may differ in line breaks.
    widget->setProperty(bytesKey.toLatin1(), QByteArray::fromStdString(value));
    widget->setProperty(shownKey.toLatin1(), now);
}

void CExchange::CBString(int id, CString& value) {
    auto* combo = qobject_cast<QComboBox*>(m_page.Control(id));
    if (!combo)
        return;
    const QString current = combo->currentText();
    if (m_dx.m_bSaveAndValidate) {
        if (combo->property("exchangeShown").toString() == current &&
            combo->property("exchangeBytes").isValid())
            value = combo->property("exchangeBytes").toByteArray().toStdString();
        else
            value = FromQString(current);
        return;
    }
    const QString shown = ToQString(value);
    combo->setProperty("exchangeBytes", QByteArray::fromStdString(value));
    combo->setProperty("exchangeShown", shown);
    if (shown != current)
        combo->setEditText(shown);
}

void CExchange::CBIndex(int id, int& value) {
    auto* combo = qobject_cast<QComboBox*>(m_page.Control(id));
    if (!combo)
        return;
    if (m_dx.m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}

void CExchange::Check(int id, int& value) {
    auto* box = qobject_cast<QCheckBox*>(m_page.Control(id));
    if (!box)
        return;
    if (m_dx.m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void CExchange::Radio(int id, int& value) {
    // The group runs from id to the next control that starts a group.
    std::vector<QRadioButton*> group;
    bool inGroup = false;
    for (const auto& c : m_page.Template().controls) {
        if (c.id == id)
            inGroup = true;
        else if (inGroup && Has(c, res::GroupStart))
            break;
        if (inGroup && c.kind == ControlKind::RadioButton)
            group.push_back(qobject_cast<QRadioButton*>(m_page.Control(c.id)));
    }
    if (m_dx.m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i] && group[i]->isChecked())
                value = static_cast<int>(i);
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i)
        if (group[i])
            group[i]->setChecked(static_cast<int>(i) == value);
}
