/*
 * The parts of a call that need no template: metadata put into a stream's context, unknown enum
 * numbers cleared from received messages, and a status turned into the caller's error.
 */
#include "pelmarkcore/core_link/grpc_calls.hpp"

#include <google/protobuf/descriptor.h>

namespace quillon::grpc_calls {

GrpcError toGrpcError(const grpc::Status& status) {
    // Without a message text the error's message stays nullopt instead of becoming an empty
    // string.
    GrpcError error{static_cast<int>(status.error_code()), std::nullopt};
    if (!status.error_message().empty())
        error.message = QString::fromStdString(status.error_message());
    return error;
}

void readUnknownEnumsAsZero(google::protobuf::Message& message) {
    using google::protobuf::FieldDescriptor;
    const auto* descriptor = message.GetDescriptor();
    const auto* reflection = message.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
            const auto* type = field->enum_type();
            if (field->is_repeated()) {
                // With values 0 to 2 defined, a list of 1, 7, 2 becomes 1, 0, 2: the length and
                // positions stay.
                for (int j = 0; j < reflection->FieldSize(message, field); ++j)
                    if (!type->FindValueByNumber(
                            reflection->GetRepeatedEnumValue(message, field, j)))
                        reflection->SetRepeatedEnumValue(&message, field, j, 0);
            } else if (!type->FindValueByNumber(reflection->GetEnumValue(message, field))) {
                reflection->SetEnumValue(&message, field, 0);
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                for (int j = 0; j < reflection->FieldSize(message, field); ++j)
                    readUnknownEnumsAsZero(*reflection->MutableRepeatedMessage(&message, field, j));
            } else if (reflection->HasField(message, field)) {
                // `MutableMessage` would create an absent submessage, so only present ones are
                // entered; this also ends the recursion for types that contain themselves.
                readUnknownEnumsAsZero(*reflection->MutableMessage(&message, field));
            }
        }
    }
}

// Shared because the reading thread and the subscription that cancels the call both hold it.
// Metadata must be added before the call starts, and a context serves one call only.
std::shared_ptr<grpc::ClientContext> makeContext(const CallMetadata& metadata) {
    auto context = std::make_shared<grpc::ClientContext>();
    for (const auto& [name, value] : metadata) context->AddMetadata(name, value);
    return context;
}

}  // namespace quillon::grpc_calls
