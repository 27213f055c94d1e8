#pragma once
// A typed value of the variable bags, the template variables and the script
// bridge. It keeps the variant type codes the project file stores: empty,
// 32-bit integer, double, date, text and boolean are held with their value;
// any other code is kept as the bare number (such a value has no content,
// and the project file writes only its code).

#include <cstdint>
#include <type_traits>

#include "core/ComError.h"
#include "core/DateTime.h"
#include "core/String.h"

using VARTYPE = std::uint16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;

class CVariant
{
public:
    CVariant() = default;
    explicit CVariant(std::int32_t value) : m_vt(VT_I4), m_int(value) {}
    explicit CVariant(double value) : m_vt(VT_R8), m_double(value) {}
    explicit CVariant(const CString& text) : m_vt(VT_BSTR), m_text(text) {}
    explicit CVariant(const wchar_t* text) : m_vt(VT_BSTR), m_text(text) {}
    // Only a real bool: a pointer must not turn into a boolean value.
    template <typename T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    explicit CVariant(T value) : m_vt(VT_BOOL), m_bool(value)
    {
    }

    static CVariant FromDate(DATE date);
    // A value of a type this program holds no content for (any code but the
    // six above): only the code is kept. The six codes give their zero value.
    static CVariant OfType(VARTYPE vt);

    VARTYPE GetType() const { return m_vt; }
    bool IsEmpty() const { return m_vt == VT_EMPTY; }

    // The content of the matching type; a value of another type gives 0,
    // 0.0, an empty text or false (use ChangeType to convert).
    std::int32_t GetInt() const { return m_vt == VT_I4 ? m_int : 0; }
    double GetDouble() const { return m_vt == VT_R8 || m_vt == VT_DATE ? m_double : 0.0; }
    DATE GetDate() const { return m_vt == VT_DATE ? m_double : 0.0; }
    const CString& GetString() const;
    bool GetBool() const { return m_vt == VT_BOOL && m_bool; }

    void Clear() { *this = CVariant(); }

    // The value converted to type `to`, by the rules of the platform's
    // variant conversion without flags but independent of the locale:
    // numbers to integers round half to even; text reads as a number with
    // "." or ","; a date reads and writes as FormatDateText's text; booleans
    // are -1 and 0 as numbers and texts and read from "true"/"false" in any
    // case; empty gives 0, "" or false. Returns S_OK, DISP_E_TYPEMISMATCH,
    // DISP_E_OVERFLOW or DISP_E_BADVARTYPE (a target this class does not
    // hold); out is changed only on success.
    HRESULT ChangeType(VARTYPE to, CVariant& out) const;

    // The same that throws CComError with the failing code.
    CVariant ConvertedTo(VARTYPE to) const;

    // The value as text (ChangeType to VT_BSTR); empty when it has none.
    CString ToText() const;

    friend bool operator==(const CVariant& a, const CVariant& b);

private:
    VARTYPE m_vt = VT_EMPTY;
    std::int32_t m_int = 0;
    double m_double = 0.0;
    bool m_bool = false;
    CString m_text;
};

// Shows "VT_I4 12"-style text in test failures.
std::ostream& operator<<(std::ostream& out, const CVariant& value);
