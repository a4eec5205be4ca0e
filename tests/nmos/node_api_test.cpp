// The node's HTTP answers, request by request, without a socket.
#include <gtest/gtest.h>

#include "made_up_facts.h"
#include "outputs/st2110/nmos/node_api.h"

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

// Sends requests straight to AnswerRequest, against a NodeModel built from MadeUpFacts, and checks
// the status, content type, Allow text and body that come back. The fixture's Ask passes a
// callback that hands out a fixed SDP text for the id held in `playing` and nothing for other ids,
// so a test opens the first output just by setting that member. Expected bodies are mostly taken
// from the same model, so these tests pin down routing and error answers rather than the content
// of the resources.
class NmosApi : public ::testing::Test {
protected:
    NodeModel model{test::MadeUpFacts(), "1700000000:0"};
    // Has to stay below `model`: members are initialised in declaration order, and this one reads
    // from it.
    std::string videoId = model.Senders()[0].id;
    std::string playing;  // the sender whose output is open

    // The callback compares with `playing` when the request is answered, so a test can change it
    // between two calls.
    ApiResponse Ask(const std::string& method, const std::string& target) {
        return AnswerRequest({method, target, {}}, model, [this](const std::string& id) -> std::optional<std::string> {
            if (id != playing) return std::nullopt;
            return std::string("v=0\r\n");
        });
    }
};

TEST_F(NmosApi, ServesEveryPathWithAndWithoutTheTrailingSlash) {
    const std::string base = "/x-nmos/node/v1.3/";
    struct Case {
        std::string path;
        json body;
    } cases[] = {
        {"/", json::array({"x-nmos/"})},
        {"/x-nmos", json::array({"node/", "connection/"})},
        {"/x-nmos/node", json::array({"v1.3/"})},
        {base, json::array({"self/", "sources/", "flows/", "devices/", "senders/", "receivers/"})},
        {base + "self", model.Self()},
        {base + "devices", model.List(ResourceKind::Device)},
        {base + "sources", model.List(ResourceKind::Source)},
        {base + "flows", model.List(ResourceKind::Flow)},
        {base + "senders", model.List(ResourceKind::Sender)},
        {base + "receivers", json::array()},
        {base + "senders/" + videoId, *model.Find(ResourceKind::Sender, videoId)},
        {base + "senders?paging.limit=1", model.List(ResourceKind::Sender)},  // no paging: the whole list
    };
    for (const Case& c : cases) {
        // The query is cut off first so that the extra slashes land on the path:
        // "senders?paging.limit=1" becomes "senders/?paging.limit=1". The loop below stops at one
        // character, which keeps "/" from becoming an empty target.
        std::string bare = c.path.substr(0, c.path.find('?'));
        while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
        const std::string query = c.path.find('?') == std::string::npos ? "" : c.path.substr(c.path.find('?'));
        for (const std::string& target : {bare + query, bare + "/" + query, bare + "//" + query}) {
            for (const char* method : {"GET", "HEAD"}) {
                const ApiResponse answer = Ask(method, target);
                EXPECT_EQ(answer.status, 200) << method << " " << target;
                EXPECT_EQ(answer.contentType, "application/json") << target;
                // HEAD must yield the same full body as GET at this level; leaving it out of the
                // reply is not up to AnswerRequest.
                EXPECT_EQ(json::parse(answer.body), c.body) << method << " " << target;
            }
        }
    }
}

TEST_F(NmosApi, AnswersWhatItCannotServeWithIs04Errors) {
    const std::string base = "/x-nmos/node/v1.3/";
    // The first sender id is shifted by one character, so it keeps its length but matches nothing.
    // The other ids are real ones asked for under the wrong kind.
    struct Case {
        std::string method;
        std::string target;
        int status;
    } cases[] = {
        {"GET", base + "senders/" + model.Senders()[0].id.substr(1) + "0", 404},  // no such sender
        {"GET", base + "flows/" + videoId, 404},                                  // a sender's id is no flow
        {"GET", base + "receivers/" + videoId, 404},
        {"GET", base + "nodes", 404},
        {"GET", base + "self/extra", 404},
        {"GET", "/x-nmos/node/v1.2/self", 404},
        {"GET", "/elsewhere", 404},
        {"GET", base + "senders/" + videoId + "/%2e%2e", 404},
        {"POST", base + "senders", 405},
        {"DELETE", base + "self", 405},
        {"PUT", "/", 405},
    };
    for (const Case& c : cases) {
        const ApiResponse answer = Ask(c.method, c.target);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target;
        const json body = json::parse(answer.body);
        EXPECT_EQ(body["code"], c.status) << c.target;
        EXPECT_TRUE(body["error"].is_string()) << c.target;
        // Only the key's presence is checked, so a null debug value passes too.
        EXPECT_TRUE(body.contains("debug")) << c.target;
        if (c.status == 405) {
            EXPECT_EQ(answer.allow, "GET, HEAD, OPTIONS");
        }
    }
}

TEST_F(NmosApi, OptionsAnswersEveryPath) {
    // "/nowhere" gets 200 here although GET on an unknown path gets 404, so OPTIONS must not
    // depend on the path lookup.
    for (const char* target : {"/", "/x-nmos/node/v1.3/senders/", "/nowhere"}) {
        const ApiResponse answer = Ask("OPTIONS", target);
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_EQ(answer.body, "");
        EXPECT_EQ(answer.allow, "GET, HEAD, OPTIONS");
    }
}

TEST_F(NmosApi, TransportFileIsTheOpenOutputsSdp) {
    const std::string target = "/x-nmos/connection/v1.1/single/senders/" + videoId + "/transportfile";
    EXPECT_EQ(Ask("GET", target).status, 404) << "no file while the output is closed";
    playing = videoId;
    const ApiResponse answer = Ask("GET", target);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "application/sdp");
    EXPECT_EQ(answer.body, "v=0\r\n");
    EXPECT_EQ(Ask("GET", "/x-nmos/connection/v1.1/single/senders/" + std::string(36, 'a') + "/transportfile").status,
              404);
    // Asked while `playing` is set: with `playing` still empty, the callback would match an empty
    // id and return the SDP.
    EXPECT_EQ(Ask("GET", "/x-nmos/connection/v1.1/single/senders//transportfile").status, 404);
}

TEST(NmosJsonText, ReplacesWhatIsNotUtf8) {
    // A default nlohmann dump throws on invalid UTF-8, whereas JsonText must put U+FFFD (ef bf bd)
    // in place of the bad byte. The literals are split because "\xffb" would read the b as another
    // hex digit.
    EXPECT_EQ(JsonText(json{{"label", std::string("a\xff"
                                                  "b")}}),
              "{\"label\":\"a\xef\xbf\xbd"
              "b\"}");
}

}  // namespace
}  // namespace kestrum::st2110::nmos
