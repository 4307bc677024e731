#pragma once

#include <functional>
#include <memory>
#include <string>

namespace perch {

class Window;

struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8;
    int depth = 24, stencil = 8;
    int samples = 0;
};

// The platform side of the app: the graphics view the game draws into, and how to make one
// when launch finds none.
class Application {
public:
    static Application& instance();

    Window* getView() const { return view_.get(); }
    void setView(std::unique_ptr<Window> view);
    // Creates the platform's view through the factory the runner installed, and keeps it.
    Window* createView(const std::string& title);
    using ViewFactory = std::function<std::unique_ptr<Window>(const std::string& title)>;
    void setViewFactory(ViewFactory factory) { factory_ = std::move(factory); }
    void releaseView();

    void setContextAttributes(const ContextAttributes& a) { attributes_ = a; }
    const ContextAttributes& getContextAttributes() const { return attributes_; }

private:
    std::unique_ptr<Window> view_;
    ViewFactory factory_;
    ContextAttributes attributes_;
};

}  // namespace perch
