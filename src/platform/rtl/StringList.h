#pragma once
// TStringList: an ordered list of text lines with name=value access, held in memory.

#include "platform/rtl/Strings.h"

#include <QStringList>

class TStringList : public TStrings {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Classes")
public:
    TStringList() = default;
    ~TStringList() override;
    // Copies hold the lines only; a copy has no Qt parent.
    TStringList(const TStringList& other) : TStrings(), lines_(other.lines_) {}
    TStringList& operator=(const TStringList& other) {
        lines_ = other.lines_;
        return *this;
    }

    int Count() const override { return int(lines_.size()); }
    const String& Strings(int index) const override;
    void setStrings(int index, const String& value) override;

    int Add(const String& line) override;
    void Insert(int index, const String& line) override;
    void Delete(int index) override;
    void Clear() override { lines_.clear(); }

    const QStringList& lines() const { return lines_; }

private:
    void checkIndex(int index) const;
    QStringList lines_;
};
