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
    }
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

private:
    int m_stored = 0;
};
