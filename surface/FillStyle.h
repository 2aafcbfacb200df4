// Fill styles that paint shapes: a solid colour or a two-colour gradient in bands, and the
// colour arithmetic of the bands.
#pragma once

#include <cstdint>

class cSurfaceRef;

// Colours below 8 in every component are raised so that black stays the transparent value of
// the masks the styled shapes paint into.
uint32_t AvoidBlack(uint32_t color);

// Band colours from colour 1 to colour 2: as many bands as the largest component difference
// (at least 1); each Next answers the current colour and then adds one step.
class GradientBands {
public:
    GradientBands(uint32_t color1, uint32_t color2);
    int Count() const { return m_count; }
    uint32_t Next();
    void Skip(int bands);

private:
    int m_count;
    double m_value[3];
    double m_step[3];
};

class cFillStyle {
public:
    virtual ~cFillStyle() = default;
    // Answers the previous offset as (y << 16) | (x & 0xFFFF).
    virtual uint32_t SetOffset(int x, int y);
    virtual void FillSurface(cSurfaceRef* target, int extentW, int extentH, int avoidBlack);
    virtual void FillRect(cSurfaceRef* target, int left, int top, int right, int bottom,
                          int avoidBlack) = 0;
};

class cSolidFill : public cFillStyle {
public:
    explicit cSolidFill(uint32_t color) : m_color(color == 0 ? 8 : color) {}
    void FillRect(cSurfaceRef* target, int left, int top, int right, int bottom,
                  int avoidBlack) override;

    uint32_t m_color;
};

class cGradientFill : public cFillStyle {
public:
    cGradientFill(uint32_t color1, uint32_t color2, int direction, int offsetX, int offsetY);
    uint32_t SetOffset(int x, int y) override;
    void FillSurface(cSurfaceRef* target, int extentW, int extentH, int avoidBlack) override;
    void FillRect(cSurfaceRef* target, int left, int top, int right, int bottom,
                  int avoidBlack) override;

    // The script layer writes colours and direction straight into these fields.
    int32_t m_offsetX;
    int32_t m_offsetY;
    uint32_t m_color1;
    uint32_t m_color2;
    int32_t m_direction;  // 0: vertical bands along x; else horizontal bands along y
};
