#include "outputs/st2110/nmos/name_uuid.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace kestrum::st2110::nmos {
namespace {

// Kestrum's namespace for its NMOS ids; never change it, or every id moves.
constexpr boost::uuids::uuid kKestrumNamespace = {
    {0x6b, 0x65, 0x73, 0x74, 0x72, 0x75, 0x4d, 0x2e, 0x8e, 0x5a, 0x4e, 0x4d, 0x4f, 0x53, 0x30, 0x34}};

}  // namespace

std::string NameUuid(std::string_view name) {
    boost::uuids::name_generator_sha1 generate(kKestrumNamespace);
    return boost::uuids::to_string(generate(name.data(), name.size()));
}

}  // namespace kestrum::st2110::nmos
