#pragma once
// A form built from a dialog template: its controls, the data exchange that
// copies member strings to and from them, and the notifications of the
// controls routed to handlers, never while the exchange runs.
#include "Controls.h"
#include "Strings.h"
#include "Templates.h"

#include <QWidget>
#include <functional>
#include <map>
#include <optional>

// Notification codes, as the controls send them.
enum NotifyCode {
    BN_CLICKED,
    EN_CHANGE,
    EN_SETFOCUS,
    EN_KILLFOCUS,
    LBN_SELCHANGE,
    LBN_DBLCLK,
    CBN_EDITCHANGE,
    CBN_SELCHANGE,
    CBN_SETFOCUS,
    CBN_KILLFOCUS
};

class CAnnouncement;

class CDataExchange {
public:
    explicit CDataExchange(bool save) : m_bSaveAndValidate(save) {}
    const bool m_bSaveAndValidate;
};

class CDialogPage;

// The controls of one template inside a parent widget.
class CDialogPage : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(int id, int code)>;

    CDialogPage(const res::DialogTemplate& tmpl, QWidget* parent);
    // The template with this id; a missing one is a build fault and throws.
    static const res::DialogTemplate& LoadTemplate(int id);
    QWidget* Control(int id) const;
    // Dialog base units of the template's font, in pixels.
    QSize TemplateSize() const { return m_size; }
    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    // Where notifications go; nothing is delivered while blocked.
    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Where requests for the context menu go: the mouse's screen position, or
    // none for the keyboard (Shift+F10, the menu key), which then goes no further.
    using ContextMenuHandler = std::function<void(std::optional<QPoint> screenPos)>;
    void SetContextMenuHandler(ContextMenuHandler handler) { m_contextMenu = std::move(handler); }
    void Notify(int id, int code);
    // While one lives, the page delivers no notifications.
    class NotificationsBlocked {
    public:
        explicit NotificationsBlocked(CDialogPage& page) : m_page(page) { ++m_page.m_nBlocked; }
        ~NotificationsBlocked() { --m_page.m_nBlocked; }
        NotificationsBlocked(const NotificationsBlocked&) = delete;
        NotificationsBlocked& operator=(const NotificationsBlocked&) = delete;

    private:
        CDialogPage& m_page;
    };
    // Runs the data exchange with notifications blocked, also when it throws:
    // controls the program sets send none.
    void ExchangeData(bool bSaveAndValidate, const std::function<void(CDataExchange*)>& exchange);

    const res::DialogTemplate& Template() const { return m_template; }
    // Sizes a label, check box or radio button to its caption, with the
    // other captions of its template line.
    void FitCaption(QWidget* widget) const;
    // Tells a screen reader what just happened, as a notification.
    void Announce(const QString& text);
    // What was announced last.
    QString LastAnnouncement() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build();
    static bool IsCaption(const res::ControlTemplate& c);
    void LayOutCaptionLine(int y) const;
    QWidget* Create(const res::ControlTemplate& c);
    void Connect(const res::ControlTemplate& c, QWidget* widget);
    // Ties each field without a label to the caption on its left, or above it.
    void LabelFields();
    const res::ControlTemplate* CaptionOf(const res::ControlTemplate& field) const;
    void DescribeControls();
    // A counter line is one name on its count; its other labels are hidden.
    void SetUpCounters();
    void NameCounters();

    const res::DialogTemplate& m_template;
    std::map<int, QWidget*> m_controls;
    std::map<QWidget*, const res::ControlTemplate*> m_templates;
    QSize m_baseUnits;
    QSize m_size;
    Handler m_handler;
    ContextMenuHandler m_contextMenu;
    int m_nBlocked = 0;
    CAnnouncement* m_announcement = nullptr;
    std::map<int, QString> m_counterNames;
};

// Data exchange helpers over a page.
class CExchange {
public:
    CExchange(CDialogPage& page, CDataExchange& dx) : m_page(page), m_dx(dx) {}
    void Control(int id, CWnd& control);
    // Edits and labels: CR LF in the member, LF in a multi-line widget.
    void Text(int id, CString& value);
    void CBString(int id, CString& value);
    // The index of a drop-down list's chosen entry, -1 for none.
    void CBIndex(int id, int& value);
    void Check(int id, int& value);
    // The index of the checked radio button in the group starting at id.
    void Radio(int id, int& value);

private:
    CDialogPage& m_page;
    CDataExchange& m_dx;
};
