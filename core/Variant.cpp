#include "core/Variant.h"

#include <cmath>
#include <ostream>

#include "core/NumberText.h"

namespace {

// GetString returns this by reference for non-text values, so it must outlive every caller.
const CString kEmptyText;

bool IsHeldType(VARTYPE vt)
{
    return vt == VT_EMPTY || vt == VT_I4 || vt == VT_R8 || vt == VT_DATE || vt == VT_BSTR || vt == VT_BOOL;
}

// Round half to even, as the platform's conversion of doubles to integers does.
HRESULT DoubleToInt(double value, std::int32_t& out)
{
    if (!std::isfinite(value)) return DISP_E_OVERFLOW;
    // Exact halves go to the even neighbour, so 2.5 gives 2*round(1.25)=2, 3.5 gives 4 and -2.5
    // gives -2; other values round to the nearest integer.
    const double rounded = value - std::floor(value) == 0.5 ? 2.0 * std::round(value / 2.0) : std::round(value);
    // Checked on the rounded value: 2147483647.4 still fits, while 2147483647.5 rounds to
    // 2147483648 and overflows.
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return DISP_E_OVERFLOW;
    out = static_cast<std::int32_t>(rounded);
    return S_OK;
}

bool IsValidDate(double value)
{
    SYSTEMTIME unused;
    // Only whether the platform can split the serial date into calendar fields matters here.
    return VariantTimeToSystemTime(value, unused);
}

// The numeric reading of a value, for the conversions to numbers and dates.
HRESULT ToDouble(const CVariant& v, double& out)
{
    switch (v.GetType())
    {
    case VT_EMPTY: out = 0; return S_OK;
    case VT_I4: out = v.GetInt(); return S_OK;
    case VT_R8:
    case VT_DATE: out = v.GetDouble(); return S_OK;
    // True reads as -1, so it converts to the integer -1.
    case VT_BOOL: out = v.GetBool() ? -1 : 0; return S_OK;
    case VT_BSTR: return ParseDoubleStrict(v.GetString().str(), out) ? S_OK : DISP_E_TYPEMISMATCH;
    default: return DISP_E_TYPEMISMATCH;
    }
}

} // namespace

CVariant CVariant::FromDate(DATE date)
{
    CVariant v;
    v.m_vt = VT_DATE;
    v.m_double = date;
    return v;
}

CVariant CVariant::OfType(VARTYPE vt)
{
    CVariant v;
    v.m_vt = vt;
    return v;
}

const CString& CVariant::GetString() const { return m_vt == VT_BSTR ? m_text : kEmptyText; }

HRESULT CVariant::ChangeType(VARTYPE to, CVariant& out) const
{
    if (to == m_vt)
    {
        out = *this;
        return S_OK;
    }
    // An unheld target fails as a bad type before the source is examined; any source then converts
    // to empty, and only after that does an unheld source fail as a mismatch.
    if (!IsHeldType(to)) return DISP_E_BADVARTYPE;
    if (to == VT_EMPTY)
    {
        out = CVariant();
        return S_OK;
    }
    if (!IsHeldType(m_vt)) return DISP_E_TYPEMISMATCH;

    switch (to)
    {
    case VT_I4:
    {
        double d = 0;
        std::int32_t i = 0;
        HRESULT hr = ToDouble(*this, d);
        if (SUCCEEDED(hr)) hr = DoubleToInt(d, i);
        if (SUCCEEDED(hr)) out = CVariant(i);
        return hr;
    }
    case VT_R8:
    {
        double d = 0;
        const HRESULT hr = ToDouble(*this, d);
        if (SUCCEEDED(hr)) out = CVariant(d);
        return hr;
    }
    case VT_DATE:
    {
        DATE d = 0;
        if (m_vt == VT_BSTR) return ParseDateText(m_text, d) ? (out = FromDate(d), S_OK) : DISP_E_TYPEMISMATCH;
        const HRESULT hr = ToDouble(*this, d);
        if (FAILED(hr)) return hr;
        // Numbers outside the platform's date range give overflow, not mismatch.
        if (!IsValidDate(d)) return DISP_E_OVERFLOW;
        out = FromDate(d);
        return S_OK;
    }
    case VT_BOOL:
    {
        if (m_vt == VT_BSTR)
        {
            CString t = m_text;
            t.Trim();
            // Other text falls through to the numeric reading, so "2" gives true.
            if (EqualsNoCase(t.str(), L"true")) return out = CVariant(true), S_OK;
            if (EqualsNoCase(t.str(), L"false")) return out = CVariant(false), S_OK;
        }
        double d = 0;
        const HRESULT hr = ToDouble(*this, d);
        if (SUCCEEDED(hr)) out = CVariant(d != 0);
        return hr;
    }
    case VT_BSTR:
    {
        CString text;
        switch (m_vt)
        {
        case VT_EMPTY: break;
        case VT_I4: text = CFormattedString(L"%d", m_int); break;
        case VT_R8: text = FormatDoubleShort(m_double); break;
        case VT_DATE:
            if (!FormatDateText(m_double, text)) return DISP_E_OVERFLOW;
            break;
        case VT_BOOL: text = m_bool ? L"-1" : L"0"; break;
        default: return DISP_E_TYPEMISMATCH;
        }
        out = CVariant(text);
        return S_OK;
    }
    default: return DISP_E_BADVARTYPE;
    }
}

CVariant CVariant::ConvertedTo(VARTYPE to) const
{
    CVariant out;
    const HRESULT hr = ChangeType(to, out);
    if (FAILED(hr)) throw CComError(hr);
    return out;
}

CString CVariant::ToText() const
{
    CVariant out;
    // Any failed conversion, such as from an unheld type code, gives empty text.
    return SUCCEEDED(ChangeType(VT_BSTR, out)) ? out.m_text : CString();
}

bool operator==(const CVariant& a, const CVariant& b)
{
    // Types must match, so CVariant(1) and CVariant(1.0) are unequal; empty values, and values of
    // the same unheld code, compare equal because they have no content.
    if (a.m_vt != b.m_vt) return false;
    switch (a.m_vt)
    {
    case VT_I4: return a.m_int == b.m_int;
    case VT_R8:
    case VT_DATE: return a.m_double == b.m_double;
    case VT_BSTR: return a.m_text == b.m_text;
    case VT_BOOL: return a.m_bool == b.m_bool;
    default: return true;
    }
}

std::ostream& operator<<(std::ostream& out, const CVariant& value)
{
    out << "vt " << value.GetType();
    // The type is printed as its numeric code; doubles and dates go through FormatDoubleText,
    // texts are quoted, and everything else goes through ToText.
    if (value.GetType() == VT_R8 || value.GetType() == VT_DATE) return out << ' ' << FormatDoubleText(value.GetDouble());
    if (value.GetType() == VT_BSTR) return out << " \"" << value.GetString() << '"';
    return out << ' ' << value.ToText();
}
