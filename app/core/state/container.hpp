#pragma once

#include "core/app_info/environment.hpp"
#include "core/state/flow.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

namespace quillon {

class Holder;

// Sees every holder come, change and go (the state log uses it).
class ContainerObserver {
public:
    virtual ~ContainerObserver() = default;
    virtual void didAdd(const Holder& holder) = 0;
    virtual void didUpdate(const Holder& holder, const QString& previous, const QString& next) = 0;
    virtual void didDispose(const Holder& holder) = 0;
};

// Creates state holders on first use, owns them, and releases auto-dispose
// holders once nothing watches them. Lives on the UI thread.
class Container : public QObject {
    Q_OBJECT

public:
    explicit Container(std::optional<Environment> environment = std::nullopt, QObject* parent = nullptr);
    ~Container() override;

    // The environment given at creation; throws when none was given.
    Environment environment() const;

    // The one holder of type H, created on first use as H(Container&) unless
    // a test put a factory in its place.
    template <class H>
    H& get() {
        return getKeyed<H>(QString(), [](Container& c) { return makeDefault<H>(c); });
    }
    // One holder of a family, e.g. one per setting key.
    template <class H>
    H& get(const QString& id, std::function<std::unique_ptr<H>(Container&)> make) {
        return getKeyed<H>(id, std::move(make));
    }
    template <class H>
    bool contains(const QString& id = {}) const {
        return m_holders.contains(Key{typeid(H), id});
    }

    // Replaces how H is made; for tests and the composition root. Call before
    // the first `get<H>()`.
    template <class H>
    void overrideWith(std::function<std::unique_ptr<H>(Container&)> make) {
        m_overrides[typeid(H)] = [make](Container& c) -> std::unique_ptr<Holder> { return make(c); };
    }

    // Marks the family member (or single holder) as auto-dispose: released
    // once its last watcher leaves and it is not kept alive.
    void setAutoDispose(Holder& holder);

    // An external watcher (a screen, a test) of a holder: keeps auto-dispose
    // holders alive for as long as it exists.
    class Ref {
    public:
        Ref() = default;
        Ref(Container* c, Holder* h);
        Ref(Ref&& o) noexcept;
        Ref& operator=(Ref&& o) noexcept;
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        ~Ref();
        // Null once the holder or its container is gone.
        Holder* holder() const;

    private:
        void drop();
        // Guarded: a screen's watch may outlive the container it came from.
        QPointer<Container> m_container;
        QPointer<QObject> m_holder;
    };
    template <class H>
    std::pair<H*, Ref> watch() {
        H& h = get<H>();
        return {&h, Ref(this, &h)};
    }
    Ref watch(Holder& holder) { return Ref(this, &holder); }

    void addObserver(ContainerObserver* observer);
    void removeObserver(ContainerObserver* observer);

    // Watcher counting, used by holders that watch or listen to others.
    void retain(Holder& holder);
    void release(Holder& holder);

private:
    friend class Holder;
    struct Key {
        std::type_index type;
        QString id;
        bool operator<(const Key& o) const {
            return type != o.type ? type < o.type : id < o.id;
        }
    };
    struct Entry {
        std::unique_ptr<Holder> holder;
        int watchers = 0;
        bool autoDispose = false;
        QString lastState;
        quint64 sequence = 0;
    };

    template <class H>
    static std::unique_ptr<Holder> makeDefault(Container& c) {
        if constexpr (std::is_constructible_v<H, Container&>)
            return std::make_unique<H>(c);
        else
            return nullptr;  // only reachable through overrideWith
    }

    template <class H, class Make>
    H& getKeyed(const QString& id, Make make) {
        const Key key{typeid(H), id};
        if (auto it = m_holders.find(key); it != m_holders.end())
            return static_cast<H&>(*it->second.holder);
        std::unique_ptr<Holder> created;
        if (auto o = m_overrides.find(typeid(H)); o != m_overrides.end() && id.isEmpty())
            created = o->second(*this);
        else
            created = make(*this);
        if (!created) throw std::logic_error("no way to create holder " + std::string(typeid(H).name()));
        return static_cast<H&>(insert(key, std::move(created)));
    }

    Holder& insert(Key key, std::unique_ptr<Holder> holder);
    void onChanged(Holder* holder);
    void scheduleDisposeCheck(Holder* holder);
    void disposeIfUnused(Holder* holder);
    Entry* entryOf(const Holder* holder);

    std::optional<Environment> m_environment;
    std::map<Key, Entry> m_holders;
    std::map<std::type_index, std::function<std::unique_ptr<Holder>(Container&)>> m_overrides;
    std::vector<ContainerObserver*> m_observers;
    bool m_destroying = false;
    quint64 m_sequence = 0;
    // Every flow ends once the container has begun to go.
    std::shared_ptr<Lifespan> m_span = std::make_shared<Lifespan>();
};

}  // namespace quillon
