// The page's entry: every window loads it. It mounts the root component and
// shows the window, which the core builds hidden.
import { createApp } from 'vue'
import App from './App.vue'
import { productName } from './constants.js'
import { windowShow } from './bridge.js'
import './fonts.css'
import './window/appearance.css'

document.title = productName
createApp(App).mount('#app')
windowShow().catch((error) => console.error('app: showing the window', error))
