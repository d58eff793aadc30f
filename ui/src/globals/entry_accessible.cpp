#include "entry_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

#include "globals/row_window.h"

namespace kes::ui::globals {
namespace {

// An item's place in the tree and on screen, as Qt Quick would answer them.
class ItemAccessible : public QAccessibleObject {
public:
    explicit ItemAccessible(QQuickItem* item) : QAccessibleObject(item) {}

    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override { return children().value(index); }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QRect rect() const override;
    QList<QAccessibleInterface*> children() const;

protected:
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
};

class EntryAccessible final : public ItemAccessible, public QAccessibleActionInterface {
public:
    explicit EntryAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override {
        if (checkable()) return QAccessible::CheckBox;
        return tab() ? QAccessible::PageTab : QAccessible::Button;
    }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {default_action()}; }
    // A disabled entry (behind a dialog, say) refuses, whatever its own activate() would do.
    void doAction(const QString& action) override {
        if (action == default_action() && item()->isEnabled()) QMetaObject::invokeMethod(item(), "activate");
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A switch declares its on state; Qt has no switch role, so it answers as a check box.
    bool checkable() const { return item()->metaObject()->indexOfProperty("checked") >= 0; }
    QString default_action() const { return checkable() ? toggleAction() : pressAction(); }
    // Buttons declare no page at all, or page -1.
    bool tab() const {
        const QVariant page = item()->property("page");
        return page.isValid() && page.toInt() >= 0;
    }
};

// Tells assistive technology that a reading's level or its value text changed, so that a screen reader
// watching it hears the new value; the item owns it.
class LevelWatch final : public QObject {
    Q_OBJECT

public:
    explicit LevelWatch(QQuickItem* item) : QObject(item) {
        watch(item, "accessibleLevel", "changed()");
        watch(item, "accessibleValue", "textChanged()");
    }

public slots:
    void changed() {
        QAccessibleValueChangeEvent event(parent(), parent()->property("accessibleLevel"));
        QAccessible::updateAccessibility(&event);
    }
    // The value text is also the description; a reader watching the reading hears it change.
    void textChanged() {
        QAccessibleEvent event(parent(), QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }

private:
    void watch(QQuickItem* item, const char* property, const char* slot) {
        const QMetaObject* meta = item->metaObject();
        const QMetaProperty watched = meta->property(meta->indexOfProperty(property));
        if (watched.hasNotifySignal())
            QObject::connect(item, watched.notifySignal(), this,
                             metaObject()->method(metaObject()->indexOfSlot(slot)));
    }
};

// A reading shown as a progress indicator from 0 to 100, whose value is a text ("13%", "2/6"): Qt
// Quick would answer the item's own value property, a number or a bare figure. The value interface
// answers the item's accessibleLevel, the number on that scale: the AT-SPI bridge passes a number
// only, and a text there would read 0. An empty value text (a bar that can't measure) has no level.
// Qt 6.4's AT-SPI bridge has no value text either, so the text is the description as well: a reader
// hears "2/6", not the level's percentage.
class ReadingAccessible final : public ItemAccessible, public QAccessibleValueInterface {
public:
    explicit ReadingAccessible(QQuickItem* item) : ItemAccessible(item) {
        if (!item->findChild<LevelWatch*>(QString(), Qt::FindDirectChildrenOnly)) new LevelWatch(item);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return item()->property("accessibleName").toString();
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return item()->property("accessibleValue").toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.disabled = !item()->isEnabled();
        state.invisible = !item()->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    }

    QVariant currentValue() const override {
        if (text(QAccessible::Value).isEmpty()) return {};
        return item()->property("accessibleLevel");
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return {}; }
};

// A one-line text input a screen reader can read and write. Qt 6.4 gives a Quick text input the text
// interface only, so the AT-SPI bridge offers no editable text for it and a screen reader could neither
// set its contents nor insert into them. Every write here replaces the text in one step, as a paste
// would: the input's own change handler then reports it as one edit.
class InputAccessible final : public ItemAccessible,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit InputAccessible(QQuickItem* item, QObject* attached) : ItemAccessible(item), attached_(attached) {}

    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value) replaceText(0, characterCount(), text);
    }
    QAccessible::State state() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return nullptr;
    }

    // Text.
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override { return selection_start() != selection_end() ? 1 : 0; }
    void addSelection(int start, int end) override { select(start, end); }
    void removeSelection(int index) override {
        if (index == 0 && item()->isEnabled()) QMetaObject::invokeMethod(item(), "deselect");
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) select(start, end);
    }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override {
        if (item()->isEnabled()) item()->setProperty("cursorPosition", clamped(position));
    }
    QString text(int start, int end) const override {
        return content().mid(clamped(start), clamped(end) - clamped(start));
    }
    int characterCount() const override { return int(content().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    // The input scrolls to keep its cursor shown, so moving the cursor over the range shows it.
    void scrollToSubstring(int start, int end) override {
        setCursorPosition(end);
        setCursorPosition(start);
    }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editable text.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override;

private:
    QString content() const { return item()->property("text").toString(); }
    int selection_start() const { return item()->property("selectionStart").toInt(); }
    int selection_end() const { return item()->property("selectionEnd").toInt(); }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    void select(int start, int end) {
        if (!item()->isEnabled()) return;
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, clamped(start)), Q_ARG(int, clamped(end)));
    }
    QRectF local_rect(int offset) const {
        QRectF box;
        QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, box), Q_ARG(int, offset));
        return box;
    }

    QPointer<QObject> attached_;
};

QString InputAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return attached_ ? attached_->property("name").toString() : QString();
    case QAccessible::Description:
        return attached_ ? attached_->property("description").toString() : QString();
    case QAccessible::Value:
        return content();
    default:
        return {};
    }
}

QAccessible::State InputAccessible::state() const {
    QAccessible::State state;
    state.disabled = !item()->isEnabled();
    state.invisible = !item()->isVisible();
    state.focusable = true;
    state.focused = item()->hasActiveFocus();
    state.editable = item()->isEnabled() && !item()->property("readOnly").toBool();
    state.readOnly = !state.editable;
    state.selectableText = true;
    return state;
}

void InputAccessible::selection(int index, int* start, int* end) const {
    const bool any = index == 0 && selectionCount() == 1;
    *start = any ? selection_start() : 0;
    *end = any ? selection_end() : 0;
}

QRect InputAccessible::characterRect(int offset) const {
    const QRectF here = local_rect(clamped(offset));
    const QRectF next = local_rect(clamped(offset + 1));
    const QRectF local(here.left(), here.top(), std::max(next.left() - here.left(), here.width()), here.height());
    const QRectF scene = item()->mapRectToScene(local);
    if (!item()->window()) return scene.toRect();
    return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

// The character whose box holds the point; -1 off the text. A search text is short, so each box is asked.
int InputAccessible::offsetAtPoint(const QPoint& point) const {
    for (int offset = 0; offset < characterCount(); ++offset)
        if (characterRect(offset).contains(point)) return offset;
    return -1;
}

void InputAccessible::replaceText(int start, int end, const QString& text) {
    if (!state().editable) return;
    const int from = clamped(std::min(start, end));
    const int to = clamped(std::max(start, end));
    const QString old = content();
    item()->setProperty("text", old.left(from) + text + old.mid(to));
    setCursorPosition(from + int(text.size()));
}

// A long list makes only the rows near the view as items (a RowWindow). Qt 6.4's AT-SPI bridge asks an
// interface for its children one by one and gives each its own path, so a list can answer a row that has
// no item: a planned row, read from the list's model, with no object behind it and no children. It has
// the row's role, name and description and its place and size in the stack, says it is off the screen,
// and takes the focus action, which makes the row and scrolls it in; its switch or button exists only
// once the row is made. The list answers every row of its model in order, made or planned, so a screen
// reader counts and walks all of them. Neither QML's Accessible nor the bridge can tell a client that
// children came or went without items, so a client that keeps the children it read sees a planned row
// answer for a made one until it reads them again.
class PlannedRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PlannedRowAccessible(QQuickItem* list, RowWindow* rows, int place) : list_(list), rows_(rows), place_(place) {}

    bool isValid() const override { return list_ && rows_ && place_ < rows_->sourceCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Name) return rows_->field(place_, "name").toString();
        if (kind == QAccessible::Description) return rows_->field(place_, "detail").toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.offscreen = true;
        state.focusable = true;
        state.disabled = !list_ || !list_->isEnabled();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& action) override {
        if (action == setFocusAction() && isValid() && list_->isEnabled())
            QMetaObject::invokeMethod(list_.data(), "showRow", Q_ARG(QVariant, place_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QQuickItem> list_;
    QPointer<RowWindow> rows_;
    int place_;
};

QRect PlannedRowAccessible::rect() const {
    if (!isValid()) return {};
    // The stack starts below the card's 6 px padding.
    const QRectF local(0, 6 + rows_->topOf(place_), list_->width(), rows_->heightOf(place_));
    const QRectF scene = list_->mapRectToScene(local);
    if (!list_->window()) return scene.toRect();
    return QRect(list_->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

// The planned rows a list has handed out, kept while each source position names the same row; the
// list item owns it.
class PlannedRows final : public QObject {
    Q_OBJECT

public:
    PlannedRows(QQuickItem* list, RowWindow* rows) : QObject(list), rows_(rows) {
        connect(rows, &RowWindow::placesChanged, this, &PlannedRows::forget);
    }
    ~PlannedRows() override { forget(); }

    QAccessibleInterface* at(int place) {
        const auto found = ids_.constFind(place);
        if (found != ids_.constEnd()) return QAccessible::accessibleInterface(*found);
        auto* planned = new PlannedRowAccessible(static_cast<QQuickItem*>(parent()), rows_, place);
        ids_.insert(place, QAccessible::registerAccessibleInterface(planned));
        return planned;
    }

private:
    void forget() {
        for (const QAccessible::Id id : std::as_const(ids_))
            QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }

    QPointer<RowWindow> rows_;
    QHash<int, QAccessible::Id> ids_;
};

// A list of rows made near the view: an item that declares rowWindow. Its children are its rows in the
// model's order, each made row's accessible items where it is made, a planned row where it is not.
class RowListAccessible final : public ItemAccessible {
public:
    RowListAccessible(QQuickItem* item, QObject* attached) : ItemAccessible(item), attached_(attached) {}

    QString text(QAccessible::Text kind) const override {
        if (!attached_) return {};
        if (kind == QAccessible::Name) return attached_->property("name").toString();
        if (kind == QAccessible::Description) return attached_->property("description").toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.disabled = !item()->isEnabled();
        state.invisible = !item()->isVisible();
        return state;
    }
    QAccessibleInterface* child(int index) const override { return rows().value(index); }
    int childCount() const override { return int(rows().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(rows().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> rows() const;

    QPointer<QObject> attached_;
};

RowWindow* row_window_of(const QObject* list) {
    return qobject_cast<RowWindow*>(list->property("rowWindow").value<QObject*>());
}

// The source position of the made row that holds the accessible item; -1 outside every row.
int place_of(const QAccessibleInterface* accessible) {
    for (QQuickItem* up = qobject_cast<QQuickItem*>(accessible->object()); up; up = up->parentItem()) {
        const QVariant place = up->property("rowPlace");
        if (place.isValid()) return place.toInt();
    }
    return -1;
}

QList<QAccessibleInterface*> RowListAccessible::rows() const {
    RowWindow* window = row_window_of(item());
    const QList<QAccessibleInterface*> made = children();
    if (!window) return made;
    auto* planned = item()->findChild<PlannedRows*>(QString(), Qt::FindDirectChildrenOnly);
    if (!planned) planned = new PlannedRows(item(), window);
    QList<QAccessibleInterface*> rows;
    qsizetype next = 0;
    for (int place = 0; place < window->sourceCount(); ++place) {
        if (window->madeAt(place) < 0) {
            rows << planned->at(place);
            continue;
        }
        while (next < made.size() && place_of(made[next]) == place)
            rows << made[next++];
    }
    while (next < made.size())
        rows << made[next++];
    return rows;
}

// The nearest enclosing item that is accessible; the window stands for its content item.
QAccessibleInterface* ItemAccessible::parent() const {
    for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
        if (item()->window() && up == item()->window()->contentItem())
            return QAccessible::queryAccessibleInterface(item()->window());
        if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) return found;
    }
    return nullptr;
}

// An item's Accessible attached object, if it declares one.
QObject* accessible_attached(const QObject* item) {
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}

// Qt Quick answers an interface for any item; the tree holds only those that declare themselves
// accessible (their Accessible attached object) and aren't ignored, as a button's label is.
bool in_accessible_tree(const QQuickItem* item) {
    const QObject* attached = accessible_attached(item);
    return attached && !attached->property("ignored").toBool();
}

// The nearest accessible items below, in item order; hidden ones are left out.
void collect_accessible(QQuickItem* from, QList<QAccessibleInterface*>& found) {
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) continue;
        QAccessibleInterface* accessible =
            in_accessible_tree(child) ? QAccessible::queryAccessibleInterface(child) : nullptr;
        if (accessible)
            found << accessible;
        else
            collect_accessible(child, found);
    }
}

QList<QAccessibleInterface*> ItemAccessible::children() const {
    QList<QAccessibleInterface*> found;
    collect_accessible(item(), found);
    return found;
}

QRect ItemAccessible::rect() const {
    const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    if (!item()->window()) return scene.toRect();
    return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QString EntryAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return item()->property("accessibleName").toString();
    case QAccessible::Description:
        return item()->property("accessibleDescription").toString();
    default:
        return {};
    }
}

QAccessible::State EntryAccessible::state() const {
    QAccessible::State state;
    state.disabled = !item()->isEnabled();
    state.invisible = !item()->isVisible();
    state.focusable = true;
    const QQuickItem* focused = item()->window() ? item()->window()->activeFocusItem() : nullptr;
    state.focused = focused && item()->isAncestorOf(focused);
    state.selectable = tab();
    state.selected = tab() && item()->property("selected").toBool();
    state.checkable = checkable();
    state.checked = checkable() && item()->property("checked").toBool();
    return state;
}

bool is_entry(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<QQuickItem*>(object) && meta->indexOfProperty("accessibleName") >= 0 &&
           meta->indexOfMethod("activate()") >= 0;
}

// A reading declares its name, its value text and its level, and no action.
bool is_reading(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return qobject_cast<QQuickItem*>(object) && meta->indexOfProperty("accessibleName") >= 0 &&
           meta->indexOfProperty("accessibleValue") >= 0 && meta->indexOfProperty("accessibleLevel") >= 0 &&
           meta->indexOfMethod("activate()") < 0;
}

QAccessibleInterface* entry_factory(const QString&, QObject* object) {
    if (!object) return nullptr;
    if (is_entry(object)) return new EntryAccessible(static_cast<QQuickItem*>(object));
    if (is_reading(object)) return new ReadingAccessible(static_cast<QQuickItem*>(object));
    // A list is made before its rowWindow is set: it is known by the declaration.
    if (qobject_cast<QQuickItem*>(object) && object->metaObject()->indexOfProperty("rowWindow") >= 0)
        return new RowListAccessible(static_cast<QQuickItem*>(object), accessible_attached(object));
    if (object->inherits("QQuickTextInput"))
        return new InputAccessible(static_cast<QQuickItem*>(object), accessible_attached(object));
    return nullptr;
}

} // namespace

void install_entry_accessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(entry_factory);
        return true;
    }();
    (void)installed;
}

} // namespace kes::ui::globals

#include "entry_accessible.moc"
