<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AdjustForm</name>
    <message>
        <source>QB-RN47KT2W90 configuration window </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>项  目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>当 前 值</source>
        <translation>Present value</translation>
    </message>
    <message>
        <source>调    整    倍    数</source>
        <translation>Adjustment multiple</translation>
    </message>
    <message>
        <source>电压调整</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>调整</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>充电电流</source>
        <translation>Charge current</translation>
    </message>
    <message>
        <source>充电失调</source>
        <translation>Charge offset</translation>
    </message>
    <message>
        <source>放电电流</source>
        <translation>Discharge current</translation>
    </message>
    <message>
        <source>放电失调</source>
        <translation>Discharge offset</translation>
    </message>
    <message>
        <source>X1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X10</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X100</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X1000</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>增大</source>
        <translation>Increase</translation>
    </message>
    <message>
        <source>减小</source>
        <translation>Decrease</translation>
    </message>
    <message>
        <source>启动最小电流充电</source>
        <translation>Charge at minimum current</translation>
    </message>
    <message>
        <source>启动最小电流放电</source>
        <translation>Discharge at minimum current</translation>
    </message>
    <message>
        <source>启动最大电流充电</source>
        <translation>Charge at maximum current</translation>
    </message>
    <message>
        <source>启动最大电流放电</source>
        <translation>Discharge at maximum current</translation>
    </message>
    <message>
        <source>停止充电</source>
        <translation>Stop charging</translation>
    </message>
    <message>
        <source>停止放电</source>
        <translation>Stop discharging</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>通道选择</source>
        <translation>Select channel</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>当前通道</source>
        <translation>Current channel</translation>
    </message>
</context>
<context>
    <name>AdminForm</name>
    <message>
        <source>QB-RN47KT2W90 administrators interface</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>info:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>logEnable</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>logDisable</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>日志已打开!</source>
        <translation>Logging is on!</translation>
    </message>
    <message>
        <source>日志已关闭!</source>
        <translation>Logging is off!</translation>
    </message>
</context>
<context>
    <name>AdminLoginForm</name>
    <message>
        <source>QB-RN47KT2W90 administrator interface </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>synchronous system time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>password</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>login</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>cancel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>input administrators password</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>FormConfiguration</name>
    <message>
        <source>QB-RN47KT2W90 configuration window</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>seting max channel number value</source>
        <translation>setting max channel number value</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>send Interval Time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>seting channal number</source>
        <translation>setting channel number</translation>
    </message>
    <message>
        <source>please enter password...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>login</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>data adjust</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请输入《通道设置界面》登录密码 !</source>
        <translation>Please enter the password of the channel number window!</translation>
    </message>
    <message>
        <source>请输入《数据校准界面》登录密码 !</source>
        <translation>Please enter the password of the calibration window!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>设置最大通道号失败，请输入1-99之间的整数!</source>
        <translation>Setting the channel count failed: please enter a whole number from 1 to 99!</translation>
    </message>
    <message>
        <source>设置失败，重新输入30-65000之间的整数，建议输入50-500之间的数值！</source>
        <translation>Setting failed: please enter a whole number from 30 to 65000; 50 to 500 is recommended!</translation>
    </message>
    <message>
        <source>输入密码错误，请重新输入!</source>
        <translation>Wrong password, please enter it again!</translation>
    </message>
    <message>
        <source>language</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>follow the system</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The language changes at the next start of the program.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>FormDataCurve</name>
    <message>
        <source>Curve View</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The Current Channel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Single Select</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>All Select</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH5</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH6</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH7</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH8</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH9</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH10</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH11</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH12</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH13</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH14</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH15</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH16</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH17</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH18</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH19</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH20</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH21</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH22</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH23</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH24</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH25</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH26</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH27</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH28</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH29</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH30</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH31</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH32</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH33</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH34</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH35</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH36</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH37</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH38</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH39</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH40</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH41</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH42</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH43</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH44</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH45</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH46</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH47</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH48</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH49</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH50</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH51</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH52</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH53</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH54</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH55</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH56</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH57</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH58</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH59</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH60</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH61</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH62</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH63</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH64</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH65</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH66</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH67</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH68</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH69</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH70</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH71</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH72</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH73</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH74</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH75</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH76</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH77</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH78</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH79</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH80</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH81</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH82</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH83</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH84</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH85</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH86</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH87</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH88</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH89</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH90</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH91</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH92</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH93</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH94</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH95</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH96</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH97</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH98</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CH99</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>previous</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>QPushButton{background-color: rgb(209, 209, 209);}QPushButton:hover{background-color: #ffff7f;}QPushButton:pressed{background-color: #00ff00;}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>procedure</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>color: rgb(0, 0, 255);</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>next</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>real time state</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>data curve</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>open history data</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>clear current data</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>clear all data</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>close window</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>show note</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> operation note</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>clear note</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>hide note</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>color: rgb(255, 0, 0);</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>FormMakePDF</name>
    <message>
        <source>QB-RN47KT2W90 Data Report</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>border-image: url(:/new/prefix1/picture/Morvik_Vivera LOGO.png);</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>VK SYSTEM DATA REPORT</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>export PDF</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>close</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>channal</source>
        <translation>channel</translation>
    </message>
    <message>
        <source>function</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>warning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>export PDF fail!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>FormSyncTime</name>
    <message>
        <source>QB-RN47KT2W90 sync time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请确保电脑时钟是正确的！！！</source>
        <translation>Make sure the computer clock is right!!!</translation>
    </message>
    <message>
        <source>color: rgb(255, 0, 0);</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>同步结果：</source>
        <translation>Result:</translation>
    </message>
    <message>
        <source>同步时间</source>
        <translation>Sync time</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>同步时间失败!</source>
        <translation>Time synchronisation failed!</translation>
    </message>
    <message>
        <source>同步成功! </source>
        <translation>Synchronised! </translation>
    </message>
</context>
<context>
    <name>Form_Dev</name>
    <message>
        <source>device 01</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>state</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>vol</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>00.000</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>cur</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>00.00</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>00h00min</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>cha-cap</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>000.00</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AH</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>dis-cap</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>res</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>0.000</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>mΩ</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>working:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>charge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>start:9-15-13:00</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>#frame_3{border-image: url(:/new/prefix1/picture/pictrue_01.png);}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>background: transparent;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Voltaryx</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>color: rgb(255, 255, 255); background: transparent;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>QB-RN47KT2W90</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>color: rgb(190, 220, 255); background: transparent;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>state</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>color: rgb(255, 255, 255);background: transparent;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Number</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>01</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>COM</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>refresh</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>join</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>discon</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>background-color: rgb(227, 227, 227);</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>background-color: rgb(213, 234, 216);</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>智能均衡</source>
        <translation>Intelligent balance</translation>
    </message>
    <message>
        <source>集中</source>
        <translation>Central</translation>
    </message>
    <message>
        <source>#pushButton_allSelectIntelligent{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}#pushButton_allSelectIntelligent:hover{background-color:#b0d9ff;}#pushButton_allSelectIntelligent:pressed{background-color:#00ff00;}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>分路</source>
        <translation>Per channel</translation>
    </message>
    <message>
        <source>#pushButton_multipleSelectIntelligent{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}#pushButton_multipleSelectIntelligent:hover{background-color:#b0d9ff;}#pushButton_multipleSelectIntelligent:pressed{background-color:#00ff00;}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>balance vol</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选用功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>充电</source>
        <translation>charge</translation>
    </message>
    <message>
        <source>放电</source>
        <translation>discharge</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>cycle</translation>
    </message>
    <message>
        <source>均衡</source>
        <translation>balance</translation>
    </message>
    <message>
        <source>电池类型</source>
        <translation>Battery type</translation>
    </message>
    <message>
        <source>三元</source>
        <translation>NMC</translation>
    </message>
    <message>
        <source>铁锂</source>
        <translation>LiFePO4</translation>
    </message>
    <message>
        <source>电池容量</source>
        <translation>Battery capacity</translation>
    </message>
    <message>
        <source>AH</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>professional</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>all</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>#pushButton_allSelectProfession{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}#pushButton_allSelectProfession:hover{background-color:#b0d9ff;}#pushButton_allSelectProfession:pressed{background-color:#00ff00;}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>single</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>#pushButton_multipleSelectProfession{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}#pushButton_multipleSelectProfession:hover{background-color:#b0d9ff;}#pushButton_multipleSelectProfession:pressed{background-color:#00ff00;}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>select</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>charge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>discharge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>cycle</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>balance</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DIY
FUNC</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>#pushButton_allSelect{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}#pushButton_allSelect:hover{background-color:#b0d9ff;}#pushButton_allSelect:pressed{background-color:#00ff00;}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>#pushButton_multipleSelect{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}#pushButton_multipleSelect:hover{background-color:#b0d9ff;}#pushButton_multipleSelect:pressed{background-color:#00ff00;}</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Change Name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1-DIY1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>2-DIY2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>3-DIY3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>charge-discharge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>discharge-charge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>background-color: rgb(159, 217, 246);</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>S
E
T</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>charge vol</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>8.4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>charge cur</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1.5</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>discharge vol</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>5.4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>discharge cur</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>charge stop cur</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>0.2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> replenish vol</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>times</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>sleep time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>min</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>START</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>STOP</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>QUERY</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>MAX VOL</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>MIN VOL</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Difference</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>0V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open Curve</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Data Export</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>SYSTEM SET</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Data Adjust</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>welcome using Morvik-energy voltaryx!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>communicate interval time = %1, already auto regulate : 50ms !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>open port fail!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>warning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>no tester answers on %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>tester answers on %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the software is about to exit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>click Yes，Confirm to exit the software？</source>
        <translation>Click Yes to confirm leaving the software.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>channels are working, stop them before changing the channel count!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>channel number %1 is already in use!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>channel %1 is busy, can't set its number now!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please again select DIY function !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>not setting balance voltage!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please select DIY function first !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>not setting balance voltage !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>A current channel voltage of greater than 9V is detected, and the charge / discharge / termination current is automatically limited to the maximum of 3A!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>setting data is exception!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>select function of the professional mode is invalid !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please select DIY function !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please do not select the function !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please professional/DIY mode first !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please select manual mode first !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the charging finish voltage parameter over the upper limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the charging finish voltage parameter over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the discharge finish voltage parameter over the upper limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the discharge finish voltage parameter over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the charging current paramater over the upper limit !</source>
        <translation>set the charging current parameter over the upper limit !</translation>
    </message>
    <message>
        <source>set the charging current parameter over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the discharging current parameter over the upper limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the discharging current parameter over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the charging finish current paramter over the upper limit !</source>
        <translation>set the charging finish current parameter over the upper limit !</translation>
    </message>
    <message>
        <source>set the charging finish current parameter over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the replenish voltage parameter over the upper limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the replenish voltage parameter over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the cycle times parameter over the upper limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the sleep time parameter over the upper limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the balance voltage paramter over the upper limit !</source>
        <translation>set the balance voltage parameter over the upper limit !</translation>
    </message>
    <message>
        <source>set the balance voltage parameter over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the battery capacity value over the upper limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>set the battery capacity value over the lower limit !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please select channal first !</source>
        <translation>please select channel first !</translation>
    </message>
    <message>
        <source>channal-%1 -&lt;%2&gt; function data synchronization excetion!</source>
        <translation>channel-%1 -&lt;%2&gt; function data synchronization exception!</translation>
    </message>
    <message>
        <source>the function select is invalid !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Can't start the channel of running state !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>please selet channel first !</source>
        <translation>please select channel first !</translation>
    </message>
    <message>
        <source>自定义 06</source>
        <translation>custom 06</translation>
    </message>
    <message>
        <source>自定义 08</source>
        <translation>custom 08</translation>
    </message>
    <message>
        <source>自定义 012</source>
        <translation>custom 012</translation>
    </message>
</context>
<context>
    <name>QueryForm</name>
    <message>
        <source>QB-RN47KT2W90-history query form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>previous</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>next</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>head</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>goto</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>updata success!</source>
        <translation>update success!</translation>
    </message>
    <message>
        <source>channal</source>
        <translation>channel</translation>
    </message>
    <message>
        <source>function</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>current data is the previous[%1]times!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>forward query has reached the end point!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>can't input 0, already auto change minimum value 1 !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>input value over upper limit, please input data in the &lt;1-%1&gt; range !</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SetChannelForm</name>
    <message>
        <source>QB-RN47KT2W90 seting channal number interface</source>
        <translation>QB-RN47KT2W90 setting channel number interface</translation>
    </message>
    <message>
        <source>注意事项</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>1.通道号取值1-99范围内；
</source>
        <translation>1. Channel numbers are 1 to 99;
</translation>
    </message>
    <message>
        <source>设置通道：</source>
        <translation>Channel:</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>新通道号：</source>
        <translation>New number:</translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置通道</source>
        <translation>Set number</translation>
    </message>
</context>
<context>
    <name>SetDiyNameForm</name>
    <message>
        <source>QB-RN47KT2W90 DIY function names</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>warning : The DIY function name should not be too long</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DIY 1 new names</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DIY 2 new names</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DIY 3 new names</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>change</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>cancel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DIY function %1 can't enter illegal characters %2 !</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DIY function name modify success!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DIY function name modify fail!</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>
