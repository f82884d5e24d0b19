/*
 * Builds live widgets from a dialog template and links them to the page's owner. Build creates the
 * controls in template order, then runs passes that need them all present: stacking, caption
 * widths, label buddies, descriptions and counters. Signals and focus changes leave through
 * Notify, which stays silent while notifications are blocked, as they are during ExchangeData.
 * CExchange moves values between widgets and members, and remembers the last exchanged text in
 * widget properties so that unedited text is neither set again nor converted.
 */
#include "DialogPage.h"

#include "Announcement.h"
#include "ComboBoxAccessible.h"
#include "GroupBox.h"
#include "Images.h"
#include "MultiLineEdit.h"
#include "SortedListModel.h"
#include "StringTable.h"
#include "Text.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>

namespace {

using res::ControlKind;

// A field takes any length the file can hold.
constexpr int kNoLengthLimit = std::numeric_limits<int>::max();

// A mask of several bits matches when any one of them is set.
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
        // Only a CR directly before an LF is dropped; a lone CR is text and stays. "a\r\nb\rc"
        // becomes "a\nb\rc".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

CString LfToCrLf(const CString& text) {
    CString out;
    // The extra sixteenth is room for the added CRs: 1600 characters with up to 100 line breaks
    // fit without growing the string.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Expects bare LFs, as a text widget gives them. A text that already has CR LF would get a
        // second CR.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The dropped list's current entry is the one the text names, so the arrow
// keys and the opened list go on from what is shown. The text stays as it is.
void FollowTextInList(QComboBox* combo) {
    auto* model = qobject_cast<CSortedListModel*>(combo->model());
    if (!model)
        return;
    const QString text = combo->currentText();
    const int index = model->FindStringExact(FromQString(text));
    if (index == combo->currentIndex())
        return;
    QLineEdit* edit = combo->lineEdit();
    const int cursor = edit->cursorPosition();
    // Changing the current index rewrites the edit's text and moves its cursor. With both widgets'
    // signals blocked, nobody connected to them sees this as a change, and the text and cursor are
    // put back below.
    const QSignalBlocker blockCombo(combo);
    const QSignalBlocker blockEdit(edit);
    combo->setCurrentIndex(index);
    if (edit->text() != text)
        edit->setText(text);
    edit->setCursorPosition(cursor);
}

// A label that is part of a counter's one name: screen readers skip it.
class CCounterPartAccessible : public QAccessibleWidget {
public:
    explicit CCounterPartAccessible(QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}
    // Empty for every kind of text, so neither a name nor a value is offered for the label.
    QString text(QAccessible::Text) const override { return QString(); }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Only the accessibility state says invisible; the label is still painted on the page.
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* CounterPartFactory(const QString&, QObject* object) {
    // The property is read only when Qt asks for a new interface, so setting it on a label that
    // already has one changes nothing until that one is deleted; MarkCounterPart does both. The
    // widget test comes first because the cast below is unchecked.
    if (object->isWidgetType() && object->property("counterPart").toBool())
        return new CCounterPartAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QString LoadQString(unsigned id) {
    const char* text = res::LoadString(id);
    return text ? QString::fromLatin1(text) : QString();
}

bool IsField(const res::ControlTemplate& c) {
    return c.kind == ControlKind::Edit || c.kind == ControlKind::MultiLineEdit ||
           c.kind == ControlKind::ComboBox;
}

} // namespace

const res::DialogTemplate& CDialogPage::LoadTemplate(int id) {
    const res::DialogTemplate* found = res::FindDialogTemplate(id);
    // Throwing here lets callers bind the result as a reference, as CDialog's initializer list
    // does, without a null check.
    if (!found)
        throw std::runtime_error("missing dialog template " + std::to_string(id));
    return *found;
}

CDialogPage::CDialogPage(const res::DialogTemplate& tmpl, QWidget* parent)
    : QWidget(parent), m_template(tmpl) {
    // The order matters from here on: the font gives the metrics, the metrics give the base units,
    // and MapDialogRect needs the base units for the page's size and for every control that Build
    // places.
    setFont(TemplateFont(tmpl));
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters divided by 26 give twice the average width, and adding one before halving
    // rounds it to the nearest pixel. A width of 338 gives 13, and (13 + 1) / 2 is 7 for an
    // average of 6.5.
    m_baseUnits = QSize((width / 26 + 1) / 2, fm.height());
    const QRect frame = MapDialogRect(0, 0, tmpl.cx, tmpl.cy);
    m_size = frame.size();
    setFixedSize(m_size);
    static const bool installed = [] {
        QAccessible::installFactory(CounterPartFactory);
        return true;
    }();
    Q_UNUSED(installed);
    CComboBoxAccessible::InstallFactory();
    // Made before Build, because Build ends by naming the counters and that code can announce.
    m_announcement = new CAnnouncement(this);
    Build();
}

void CDialogPage::Announce(const QString& text) {
    m_announcement->Say(text);
}

QString CDialogPage::LastAnnouncement() const {
    return m_announcement->Text();
}

QRect CDialogPage::MapDialogRect(int x, int y, int cx, int cy) const {
    const int bx = m_baseUnits.width(), by = m_baseUnits.height();
    // A dialog unit is a quarter of the base width across and an eighth of the base height down.
    // With a base of 7 by 16, the template rectangle 7, 14, 50, 14 becomes 12, 28, 87, 28. Each
    // number is cut to a whole pixel by itself, so edges that meet in the template can end up a
    // pixel apart.
    return QRect(x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8);
}

QWidget* CDialogPage::Control(int id) const {
    const auto it = m_controls.find(id);
    // Controls with id -1 are never in this map, so asking for -1 gives null as an unknown id
    // does.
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
        // Cleared after each control, so a label with a mnemonic can only become the label of the
        // control that directly follows it in the template.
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
        widget->setGeometry(rect);
        widget->setProperty("controlId", c.id);
        widget->setProperty("helpId", c.helpId);
        // Static controls share the id -1, so they are found only through m_templates.
        if (c.id != -1)
            m_controls[c.id] = widget;
        // The map points into the template's own list of controls, which must therefore stay in
        // place for as long as the page is used.
        m_templates[widget] = &c;
        if (c.kind == ControlKind::GroupBox)
            groupBoxes.push_back(widget);
        // Tab stops are chained in template order. Other controls lose the focus by mouse as well
        // as by Tab, except radio buttons: the arrow keys move between the buttons of a group, so
        // each must still accept the focus.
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
    // Captions belong to one line only if their template y is equal; the set makes sure each line
    // is laid out once, however many captions it has.
    std::set<int> captionLines;
    for (const auto& c : m_template.controls)
        if (IsCaption(c))
            captionLines.insert(c.y);
    for (int y : captionLines)
        LayOutCaptionLine(y);
    LabelFields();
    DescribeControls();
    SetUpCounters();
}

// The caption nearest on the field's left whose line meets the field's first
// line, else the nearest just above it that overlaps it. Template order says
// nothing here: forms list their fields first and their captions after.
const res::ControlTemplate* CDialogPage::CaptionOf(const res::ControlTemplate& field) const {
    constexpr int kFirstLine = 14; // dialog units of an edit's first line
    constexpr int kReachLeft = 12;
    constexpr int kReachAbove = 6;
    const res::ControlTemplate* left = nullptr;
    const res::ControlTemplate* above = nullptr;
    for (const auto& c : m_template.controls) {
        // Only captions without an id qualify. A label with an id can have its text replaced by
        // the data exchange, so it is not taken as the name of a field.
        if (c.kind != ControlKind::Label || c.id != -1 || !c.caption || !*c.caption)
            continue;
        // For a field at x 60, y 20, 14 units high, a label at x 10, y 22, 45 wide and 8 high has
        // its middle at 26, inside 20 to 33, and its right edge at 55, inside 48 to 62, so it is a
        // left caption. Of several, the one reaching furthest right wins. For a taller field only
        // the first 14 units count.
        const int middle = c.y + c.cy / 2;
        const int right = c.x + c.cx;
        if (middle >= field.y && middle < field.y + std::min(field.cy, kFirstLine) &&
            right <= field.x + 2 && right >= field.x - kReachLeft &&
            (!left || right > left->x + left->cx))
            left = &c;
        // For the same field, a label at y 8, 8 units high, ends at 16, inside the allowed 14 to
        // 21, and counts if the two overlap sideways. The lowest such label wins, but it is used
        // only when there is no left caption.
        const int bottom = c.y + c.cy;
        if (bottom <= field.y + 1 && bottom >= field.y - kReachAbove && c.x < field.x + field.cx &&
            right > field.x && (!above || bottom > above->y + above->cy))
            above = &c;
    }
    return left ? left : above;
}

void CDialogPage::LabelFields() {
    // Fields that Build already paired with a mnemonic label are collected first, so that they do
    // not get a second label.
    std::set<QWidget*> labelled;
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy())
            labelled.insert(label->buddy());
    std::map<const res::ControlTemplate*, QLabel*> labels;
    for (const auto& [widget, c] : m_templates)
        if (c->kind == ControlKind::Label)
            if (auto* label = qobject_cast<QLabel*>(widget))
                labels[c] = label;
    for (const auto& c : m_template.controls) {
        QWidget* field = Control(c.id);
        if (!IsField(c) || !field || labelled.count(field))
            continue;
        // Without a caption this is null, which is never a key of labels, so the search below
        // fails and the field is skipped. A caption that already has a buddy is not taken away: of
        // two fields that match it, the first in the template keeps it.
        const res::ControlTemplate* caption = CaptionOf(c);
        const auto found = labels.find(caption);
        if (found == labels.end() || found->second->buddy())
            continue;
        found->second->setBuddy(field);
    }
}

void CDialogPage::DescribeControls() {
    for (const res::DescriptionTemplate& d : res::FindDescriptions(m_template.id))
        if (QWidget* control = Control(d.controlId))
            control->setAccessibleDescription(LoadQString(d.descriptionId));
}

namespace {

// A label made its interface as its text was set; the next one asked for is
// a counter part's.
void MarkCounterPart(QWidget* label) {
    // Set before the interface is asked for, so that one made by that very call is already a
    // counter part's; an older one is deleted and replaced at the next request.
    label->setProperty("counterPart", true);
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void CDialogPage::SetUpCounters() {
    for (const res::CounterTemplate& counter : res::FindCounters(m_template.id)) {
        QWidget* count = Control(counter.countId);
        QWidget* total = Control(counter.totalId);
        if (!count || !total)
            continue;
        // The count label is not marked: it keeps a normal interface, and NameCounters gives it
        // the name that speaks for the whole line.
        MarkCounterPart(total);
        // The words between the count and the total on their line.
        const QRect line = count->geometry().united(total->geometry());
        for (const auto& [widget, c] : m_templates)
            if (c->kind == ControlKind::Label && c->id == -1 &&
                line.contains(widget->geometry().center()))
                MarkCounterPart(widget);
    }
    NameCounters();
}

void CDialogPage::NameCounters() {
    for (const res::CounterTemplate& counter : res::FindCounters(m_template.id)) {
        auto* count = qobject_cast<QLabel*>(Control(counter.countId));
        auto* total = qobject_cast<QLabel*>(Control(counter.totalId));
        if (!count || !total)
            continue;
        // Both texts are put in by one call, so a percent sign and digit inside the count's text
        // is not mistaken for the total's place.
        const QString name = LoadQString(counter.nameId).arg(count->text(), total->text());
        // A counter seen for the first time gets an empty entry here, and that is how the first
        // name is told from a later change. An unchanged name returns early, so repeated refreshes
        // stay silent.
        QString& known = m_counterNames[counter.countId];
        if (name == known)
            continue;
        count->setAccessibleName(name);
        // The first name is no change worth saying.
        if (!known.isEmpty())
            Announce(name);
        known = name;
    }
}

bool CDialogPage::IsCaption(const res::ControlTemplate& c) {
    return c.kind == ControlKind::Label || c.kind == ControlKind::CheckBox ||
           c.kind == ControlKind::RadioButton;
}

// This font may be wider than the template's, and a label may be given a
// longer text: a caption that no longer fits grows away from its alignment
// edge instead of being cut. The captions of one template line are laid out
// from the right, and one that would cover its right neighbour moves left.
void CDialogPage::LayOutCaptionLine(int y) const {
    std::vector<std::pair<const res::ControlTemplate*, QWidget*>> line;
    for (const auto& [widget, c] : m_templates)
        if (IsCaption(*c) && c->y == y)
            line.emplace_back(c, widget);
    // The map is ordered by widget address, so the captions must be sorted; going from right to
    // left lets each one know where its right neighbour finally begins.
    std::sort(line.begin(), line.end(),
              [](const auto& a, const auto& b) { return a.first->x > b.first->x; });
    constexpr int kGap = 1;
    int limit = std::numeric_limits<int>::max();
    for (const auto& [c, widget] : line) {
        // Starts from the template each time, not from the present geometry, so a caption whose
        // text becomes shorter goes back to its own place and width.
        QRect rect = MapDialogRect(c->x, c->y, c->cx, c->cy);
        const int needed = widget->sizeHint().width();
        if (needed > rect.width()) {
            // With the left edge at 100 and a width of 40, the right edge is 139. If 60 pixels are
            // needed, a right-aligned caption starts at 80 and still ends at 139; any other starts
            // at 100 and ends at 159.
            if (Has(*c, res::AlignRight))
                rect.setLeft(rect.right() - needed + 1);
            else
                rect.setWidth(needed);
        }
        if (rect.right() > limit)
            rect.moveRight(limit);
        widget->setGeometry(rect);
        // A caption starting at 100 gives its left neighbour a limit of 98, which leaves column 99
        // free between them.
        limit = rect.left() - 1 - kGap;
    }
}

void CDialogPage::FitCaption(QWidget* widget) const {
    const auto found = m_templates.find(widget);
    // The whole line is laid out again, since a longer text can push the captions on its left, and
    // a shorter one can let them return.
    if (found != m_templates.end() && IsCaption(*found->second))
        LayOutCaptionLine(found->second->y);
}

QWidget* CDialogPage::Create(const res::ControlTemplate& c) {
    const QString caption = c.caption ? QString::fromLatin1(c.caption) : QString();
    switch (c.kind) {
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        // QLineEdit otherwise stops at 32767 characters and would cut a longer value as it is set.
        edit->setMaxLength(kNoLengthLimit);
        if (Has(c, res::Password))
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    case ControlKind::MultiLineEdit:
        return new CMultiLineEdit(this);
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(!Has(c, res::DropDownList));
        combo->setModel(new CSortedListModel(Has(c, res::Sorted), combo));
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (combo->isEditable()) {
            // Qt gives an editable combo box a completer that fills in the rest of a typed word;
            // without it the text stays what the user typed.
            combo->setCompleter(nullptr);
            combo->lineEdit()->setMaxLength(kNoLengthLimit);
        }
        // The template height covers the field and its dropped list, so one row is taken off for
        // the field. A height of 80 units at a base height of 16 is 160 pixels, which with
        // 16-pixel rows makes 10 - 1 = 9 entries. Small templates still show 3, and the inner qMax
        // prevents a division by zero.
        combo->setMaxVisibleItems(qMax(
            3, MapDialogRect(0, 0, 0, c.cy).height() / qMax(1, combo->fontMetrics().height()) - 1));
        return combo;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, this);
        // In a QDialog an auto-default button becomes the default when it gets the focus;
        // switching this off keeps the template's choice.
        button->setAutoDefault(false);
        button->setDefault(Has(c, res::DefaultButton));
        return button;
    }
    case ControlKind::ListBox: {
        // Extended selection wins when a template sets both styles.
        const auto kind = Has(c, res::ExtendedSel)   ? CListBoxWidget::Extended
                          : Has(c, res::MultipleSel) ? CListBoxWidget::Multiple
                                                     : CListBoxWidget::Single;
        return new CListBoxWidget(kind, Has(c, res::Sorted), this);
    }
    case ControlKind::GroupBox:
        return new CGroupBox(caption, this);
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
        // Labels also show exchanged values; as plain text, anything in them that looks like
        // markup is displayed as it stands.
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
            // Qt takes the same shortcut from the button's text. Left in place, the two would be
            // ambiguous and neither would run the click. Setting the button's text again brings
            // Qt's shortcut back.
            button->setShortcut(QKeySequence());
            auto* shortcut = new QShortcut(mnemonic, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, button, [button] {
                // The shortcut belongs to the page, so it fires even when the button is disabled
                // or hidden.
                if (button->isEnabled() && button->isVisible()) {
                    // The focus moves before the click, so the field being left reports its lost
                    // focus before the button's handler runs, in the order a mouse click would
                    // give.
                    button->setFocus(Qt::ShortcutFocusReason);
                    button->click();
                }
            });
        }
    } else if (auto* list = qobject_cast<CListBoxWidget*>(widget)) {
        connect(list, &CListBoxWidget::selChange, this, [this, id] { Notify(id, LBN_SELCHANGE); });
        connect(list, &CListBoxWidget::dblClk, this, [this, id] { Notify(id, LBN_DBLCLK); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // activated comes only from the user's choice, so setting the index from code sends no
        // notification.
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                [this, id] { Notify(id, CBN_SELCHANGE); });
        combo->installEventFilter(this);
        if (QLineEdit* edit = combo->lineEdit()) {
            connect(edit, &QLineEdit::textEdited, this, [this, id] { Notify(id, CBN_EDITCHANGE); });
            edit->installEventFilter(this);
            // The inner edit shares the combo box's template entry, so the event filter handles
            // keys typed there as the combo box's own.
            m_templates[edit] = &c;
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Unlike textEdited, textChanged also fires when code sets the text. The exchange
        // therefore has to run with notifications blocked, or loading a value would look like
        // typing.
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
    // A request from the keyboard carries no position; the handler gets nullopt and has to choose
    // the place itself.
    if (event->reason() == QContextMenuEvent::Keyboard)
        m_contextMenu(std::nullopt);
    else
        m_contextMenu(event->globalPos());
}

void CDialogPage::ExchangeData(bool bSaveAndValidate,
                               const std::function<void(CDataExchange*)>& exchange) {
    {
        // Lives in its own block so that notifications are let through again before the counters
        // are named, and also when the exchange throws.
        const NotificationsBlocked blocked(*this);
        CDataExchange dx(bSaveAndValidate);
        exchange(&dx);
    }
    if (!bSaveAndValidate)
        NameCounters();
}

void CDialogPage::Notify(int id, int code) {
    if (m_nBlocked == 0 && m_handler)
        m_handler(id, code);
}

bool CDialogPage::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto found = m_templates.find(widget);
    // An object that is not a widget gives a null key, which is not in the map, so it is passed on
    // like any widget without a template.
    if (found == m_templates.end())
        return QWidget::eventFilter(watched, event);
    const res::ControlTemplate& c = *found->second;
    const bool isCombo = c.kind == ControlKind::ComboBox;
    if (isCombo &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)) {
        // Looked up by id because the watched widget may be the inner edit. This runs before the
        // widget sees the press, so an arrow key or the opening list starts from the entry that
        // matches the text.
        if (auto* combo = qobject_cast<QComboBox*>(Control(c.id)))
            FollowTextInList(combo);
    }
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
        // The key press has already opened the menu above; swallowing the context-menu event that
        // Qt makes from the same key keeps it from opening twice.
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
        // Enter starts a new line in a multi-line field. On a push button it clicks that button,
        // and in the other watched controls it clicks the template's first default button.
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
                // Enter is used up even when the default button is disabled, so it does not travel
                // on to the dialog.
                return true;
            }
        }
    }
    return false;
}

void CExchange::Control(int id, CWnd& control) {
    // Attached at the first exchange only; later ones leave the member alone unless its widget has
    // been destroyed, which empties the pointer.
    if (!control.HasWindow())
        control.Attach(m_page.Control(id));
}

void CExchange::Text(int id, CString& value) {
    QWidget* widget = m_page.Control(id);
    // Two properties on the widget remember the last exchange: the text it showed and the member's
    // exact bytes. Together they tell whether the user has edited the text since.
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
        // Typed text that the code page cannot hold stays in the widget until
        // the member is given another value.
        widget->setProperty(bytesKey.toLatin1(), QByteArray::fromStdString(value));
        widget->setProperty(shownKey.toLatin1(), current);
        return;
    }
    // When neither the member nor the text has changed, the widget is left alone, which keeps the
    // user's cursor and selection.
    if (widget->property(bytesKey.toLatin1()).toByteArray().toStdString() == value &&
        widget->property(bytesKey.toLatin1()).isValid() &&
        widget->property(shownKey.toLatin1()).toString() == current)
        return;
    const QString shown = ToQString(multiLine ? CrLfToLf(value) : value);
    QString now = current;
    // Different bytes can look the same: going from "a\r\nb" to "a\nb" shows the same lines, so
    // only the remembered bytes change and the widget's text is not set again.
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
            m_page.FitCaption(label);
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
        combo->setProperty("exchangeBytes", QByteArray::fromStdString(value));
        combo->setProperty("exchangeShown", current);
        return;
    }
    if (combo->property("exchangeBytes").toByteArray().toStdString() == value &&
        combo->property("exchangeBytes").isValid() &&
        combo->property("exchangeShown").toString() == current) {
        // The text is unchanged, but the list may have been refilled since, so the current entry
        // is looked up again.
        FollowTextInList(combo);
        return;
    }
    const QString shown = ToQString(value);
    combo->setProperty("exchangeBytes", QByteArray::fromStdString(value));
    combo->setProperty("exchangeShown", shown);
    if (shown != current)
        combo->setEditText(shown);
    FollowTextInList(combo);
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
        // Other kinds of control inside the group are passed over without taking a number. A
        // button that cannot be found stays as a null entry, so the positions after it do not
        // shift.
        if (inGroup && c.kind == ControlKind::RadioButton)
            group.push_back(qobject_cast<QRadioButton*>(m_page.Control(c.id)));
    }
    if (m_dx.m_bSaveAndValidate) {
        // The value is the position in the group, not a control id: with the second of three
        // buttons checked it is 1, and with none checked it stays -1.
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
