/*
 * Judges JSON conditions against a dictionary of facts. met hands the entries of a list to holds
 * until one fails, and holds picks the comparison from the JSON types it finds: set membership
 * first, then ranked profile, then text, then number. An entry that is no object, or whose fact is
 * absent, fails and so fails its list.
 */
#include "src/missions/moteur/mission_conditions.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game::missions {

namespace {

enum class Op { lt, le, eq, ne, ge, gt, unknown };

Op op_of(const Json& condition) {
    const std::string op = text_of(condition, "op", "==");
    if (op == "<") return Op::lt;
    if (op == "<=") return Op::le;
    if (op == "==") return Op::eq;
    if (op == "!=") return Op::ne;
    if (op == ">=") return Op::ge;
    if (op == ">") return Op::gt;
    return Op::unknown;
}

// The tolerance grows with the values but stays at 0.00001 or more: 1000 and 1000.005 are equal
// (tolerance 0.01), 0 and 0.00002 are not.
bool approx_equal(double a, double b) {
    const double tolerance = std::max(0.00001, 0.00001 * std::max(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tolerance;
}

bool compare(double a, double b, Op op) {
    switch (op) {
        case Op::lt: return a < b;
        case Op::le: return a <= b;
        case Op::eq: return approx_equal(a, b);
        case Op::ne: return !approx_equal(a, b);
        case Op::ge: return a >= b;
        case Op::gt: return a > b;
        case Op::unknown: return false;
    }
    return false;
}

// A boolean counts as 1 or 0, so a true fact meets ">= 1". Infinities and NaN are refused, which
// makes the condition fail.
bool number_of(const Json& v, double& out) {
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1.0 : 0.0;
        return true;
    }
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

// Keys of a set are text, so a numeric value 3 is looked up as "3".
std::string as_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace

bool MissionConditions::holds(const Json& condition, const Json& facts, const Rank& rank) {
    if (!condition.is_object()) return false;
    const std::string name = text_of(condition, "fait");
    const Json* fact = find_key(facts, name);
    if (!fact) return false;
    const Op op = op_of(condition);
    static const Json zero = 0;
    const Json* value = find_key(condition, "valeur");
    // Without "valeur" the fact is held against 0.
    if (!value) value = &zero;

    if (fact->is_object()) {
        const bool in = fact->contains(as_text(*value));
        if (op == Op::eq) return in;
        if (op == Op::ne) return !in;
        return true;
    }
    // With a rank function, "adulte" against "tout_public" under ">=" compares 2 with 1 and holds.
    // Without one, profiles fall through to the text test below.
    if (name == "profil" && rank && fact->is_string() && value->is_string()) {
        return compare(rank(fact->get_ref<const std::string&>()), rank(value->get_ref<const std::string&>()), op);
    }
    if (fact->is_string() || value->is_string()) {
        const bool same = fact->is_string() && value->is_string() &&
                          fact->get_ref<const std::string&>() == value->get_ref<const std::string&>();
        return op == Op::ne ? !same : same;
    }
    double a = 0.0;
    double b = 0.0;
    if (!number_of(*fact, a) || !number_of(*value, b)) return false;
    return compare(a, b, op);
}

bool MissionConditions::met(const Json& conditions, const Json& facts, const Rank& rank) {
    if (!conditions.is_array()) return true;
    return std::all_of(conditions.begin(), conditions.end(),
                       [&](const Json& c) { return holds(c, facts, rank); });
}

}  // namespace game::missions
