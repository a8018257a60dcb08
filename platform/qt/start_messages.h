// Qt ends a program whose window system cannot start (no display, or one that does not answer)
// with abort(). While a HeldStartMessages lives, Qt's messages are held back: a fatal one calls
// onFatal, which ends the program in its own way, and the others are passed on, in order, once
// Release is called (or the object goes), so that a start that works reports what it did before.
#pragma once

class HeldStartMessages {
public:
    explicit HeldStartMessages(void (*onFatal)());
    ~HeldStartMessages();
    HeldStartMessages(const HeldStartMessages&) = delete;
    HeldStartMessages& operator=(const HeldStartMessages&) = delete;

    void Release();
    // Drops what is held: the warnings of a window system that could not start where another took
    // its place.
    void Discard();

private:
    bool m_bReleased = false;
};
