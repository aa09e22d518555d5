// The page's entry: every window loads it. The root component chooses what
// the window shows; the window itself is shown once the page has placed it.
import { createApp } from 'vue'
import App from './App.vue'
import './fonts.css'
import './window/appearance.css'

createApp(App).mount('#app')
