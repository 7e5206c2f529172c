// CStoredValue: how a control that shows a stored value ends a user's edit.
// The check boxes of the options and tips windows, the security-level
// sliders and the program grid's action cells each show one value that
// their owner keeps in a store.
//
// The control shows the edit first: a box turns its mark, a slider moves
// its thumb, a cell takes the clicked action, by whatever input (mouse,
// keys, wheel). The owner then writes the new value and hands the store's
// answer to Settle: the control keeps the new value when the store took it
// and shows the value stored before the edit again when it did not, and in
// both cases is drawn at once. So after every edit the control shows what
// is stored, whatever the store answered; an owner that refuses an edit
// itself (the console is logged off) settles it as not stored.
//
// A value the store refused to give is not shown as if stored: the control
// shows its default greyed and takes no edit (ShowUnread) until the owner
// reads the value again, which it does whenever it is shown, and the owner
// never writes back what the control shows while it is unread.
#pragma once

#include <windows.h>

class CStoredValue
{
public:
    // The value as read from the store, shown at once; what the control
    // can show of it counts as stored.
    void ShowStored(int value)
    {
        ShowValue(value);
        m_stored = ShownValue();
        m_read = true;
        ShowReadState(true);
    }
    // The store refused the read: the default is shown, greyed.
    void ShowUnread(int shownDefault)
    {
        ShowValue(shownDefault);
        m_stored = ShownValue();
        m_read = false;
        ShowReadState(false);
    }
    // Whether the value shown was read from the store.
    bool IsRead() const { return m_read; }
    // The store's answer to the edit the control shows; returns it.
    BOOL Settle(BOOL stored)
    {
        if (stored)
            m_stored = ShownValue();
        ShowValue(m_stored);
        return stored;
    }
    // Whether the control shows something else than the value stored: an
    // edit waits for its owner.
    bool Edited() const { return ShownValue() != m_stored; }
    int StoredValue() const { return m_stored; }

protected:
    ~CStoredValue() = default;
    // Called by the control as a user's edit starts, before it changes
    // what it shows: what it shows until then is what is stored.
    void BeginEdit() { m_stored = ShownValue(); }
    virtual int ShownValue() const = 0;
    // Shows the value and draws the control with it at once.
    virtual void ShowValue(int value) = 0;
    // Takes edits, drawn as usual, only while the value is read.
    virtual void ShowReadState(bool read) = 0;

private:
    int m_stored = 0;
    bool m_read = true;
};
