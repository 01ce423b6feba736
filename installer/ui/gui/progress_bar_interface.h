// The one small interface through which the front end sets the range and
// value of whichever progress control a page holds (the toolkit's gauge or
// one of the drawn bars), without knowing which it is.
#pragma once

class ProgressBarInterface {
public:
    virtual ~ProgressBarInterface() = default;
    virtual int getRange() = 0;
    virtual void setRange(int range) = 0;
    virtual int getValue() = 0;
    virtual void setValue(int value) = 0;
};
