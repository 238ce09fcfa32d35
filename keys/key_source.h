// What the dialogue needs of key input: the two operations, so that the
// dialogue can be driven by a script of key codes as well as by the console.
#pragma once

namespace keyecho {

class KeySource {
public:
    virtual ~KeySource() = default;
    // A key code 0 to 255, or -1 when no key can be read.
    virtual int read_key() = 0;
    // 1 when read_key() would return a key at once, else 0.
    virtual int key_waiting() = 0;
    // 1 when read_key() would return a key at once from input already read
    // from the console, found without asking the console again; else 0, and
    // a key may still be waiting there. For a caller that only wants to know
    // whether the next read may wait: after a key typed ahead it costs no
    // system call.
    virtual int key_buffered() { return key_waiting(); }
};

} // namespace keyecho
